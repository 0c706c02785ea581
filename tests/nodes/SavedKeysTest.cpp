// The keys of the model, music, sound, trigger and modifier types in the scene file: the exact
// text of each node's properties, and a fresh scene that reads them back and saves the same text.
// No services: the model keeps its file names, the sound nodes their file names.
#include <cstring>

#include "LogicFixture.h"
#include "mesh/TNode_Model.h"
#include "nodes/logic/TNode_GFX_Attach.h"
#include "nodes/logic/TNode_GFX_Track.h"
#include "nodes/logic/TNode_Triger.h"
#include "platform/Text.h"
#include "render/Math.h"
#include "sound/TNode_Music.h"
#include "sound/TNode_Sound.h"

namespace {

// The text from a node's "<Properties>" to the line that closes its node element.
std::string NodeText(const std::string& scene, const char* name) {
    // The closing quote and bracket are part of the search, so "Go" cannot match a longer name
    // that starts with it. The name is compared as it stands in the file, so one with escaped
    // characters would have to be passed escaped.
    size_t at = scene.find(std::string("<Name val=\"") + name + "\">");
    if (at == std::string::npos) return "";
    size_t start = scene.find("<Properties>", at);
    // The six spaces matter: a command also holds a <Node> value, but its closing tag stands at
    // the start of a line and so is not taken for the end of the node. Modifiers come before this
    // point, so their <GFX> blocks are included.
    size_t end = scene.find("\n      </Node>\n", at);
    // An empty result makes the caller's comparison fail, where substr with npos would throw.
    if (start == std::string::npos || end == std::string::npos) return "";
    // The extra 1 keeps the newline before the closing tag, which is why each expected text ends
    // with a line break.
    return scene.substr(start, end + 1 - start);
}

// Both tests start from the same scene, but each calls Build itself, after SetUp has registered
// the types.
class SavedKeys : public LogicScene {
protected:
    void Build() {
        auto* model = Add<TNode_Model>("Model", "Crate");
        // With cos 0.5 = 0.877583 and sin 0.5 = 0.479426, the saved matrix has -0.479426 in m13
        // and +0.479426 in m31. Swapped rows and columns would flip these signs.
        model->Rotation = MatrixRotationY(0.5f);
        // File name and folder stay apart and become the keys FileName and Path; the folder keeps
        // its trailing slash.
        model->LoadMesh("crate.EMD", "Data/Props/");
        CopyText(model->AnimGraphName, "crate.eap");
        CopyText(model->Technique, "Phong");
        // Four different values, so that swapped channels show, and all are exact in binary, so
        // six decimals print them without rounding.
        model->Color[0] = 0.5f;
        model->Color[1] = 0.25f;
        model->Color[2] = 0.125f;
        model->Color[3] = 0.75f;
        model->AlphaRef = 0.3f;

        // The order in which modifiers are added is the order of the <GFX> blocks in the file and
        // of Modifiers after loading: Attach at 0, Track at 1.
        auto* attach = static_cast<TNode_GFX_Attach*>(Reg.CreateModifier("Attach"));
        attach->SetScene(&S);
        attach->AttachTo(model);
        CopyText(attach->AttachName, "Ship");
        attach->LocatorIndex = 2;
        attach->AttachSize = false;
        // Rotation first, then translation, which leaves 1, 2, 3 unchanged in m41 to m43. In the
        // other order the translation would be rotated too, and m42 would become 2 * 0.968912 - 3
        // * 0.247404 = 1.195612.
        attach->Offset = MatrixRotationX(0.25f) * MatrixTranslation(1, 2, 3);
        model->AddModifier(std::unique_ptr<TNode_GFX>(attach));
        auto* follow = static_cast<TNode_GFX_Track*>(Reg.CreateModifier("Track"));
        follow->SetScene(&S);
        follow->AttachTo(model);
        CopyText(follow->TrackName, "Road");
        CopyText(follow->TrigerName, "Lap");
        follow->Rotate = -30;
        model->AddModifier(std::unique_ptr<TNode_GFX>(follow));

        auto* music = Add<TNode_Music>("Music", "Theme");
        // Each doubled backslash is a single one in the string, and the file holds it unescaped.
        CopyText(music->StartFile, "Data\\Sound\\Intro.ogg");
        CopyText(music->LoopFile, "Data\\Sound\\Loop.ogg");
        music->Volume = 0.5f;

        auto* sound = Add<TNode_Sound>("Sound", "Bell");
        // The ampersand and the quotes must come out as entities and be turned back when read.
        CopyText(sound->SoundFile, "Data\\Sound\\Bell & \"Horn\".wav");
        // Is3D and Looped get opposite values, so mixing up their two keys would show.
        sound->Is3D = false;
        sound->Looped = true;
        sound->Distance = 40;
        sound->DistToFall = 12.5f;
        sound->Volume = 0.25f;

        auto* trig = Add<TNode_Triger>("Triger", "Go");
        trig->TimeToSend = 2.5f;
        for (const char* target : {"Bell", "Theme"}) {
            // The reference is good only until the next emplace_back, which may move the records,
            // so it is taken afresh in each pass.
            TCommandRecord& r = trig->Commands.emplace_back();
            CopyText(r.Node, target);
            CopyText(r.CommandName, "Activate");
            // Index 4 is saved as p5. The four parameters before it stay empty and are still
            // written, so the value keeps its place.
            CopyText(r.Params[4], "<5>");
        }
    }
};

TEST_F(SavedKeys, EachTypeWritesExactlyThisText) {
    Build();
    const std::string text = S.SaveSceneText();
    // Position, scale and rotation come before the model's own keys, and the modifiers follow
    // outside the node's <Properties>. The key for the Technique field is spelled Techique in the
    // file, so a reader has to look for exactly that. The modifier's Offset has twelve values, the
    // rotation plus m41 to m43, and leaves out the fourth column.
    EXPECT_EQ(NodeText(text, "Crate"), R"(<Properties>
          <ActiveOnStartUp val="1">
</ActiveOnStartUp>
          <ShowOnStartUp val="1">
</ShowOnStartUp>
          <x val="0.000000">
</x>
          <y val="0.000000">
</y>
          <z val="0.000000">
</z>
          <sx val="1.000000">
</sx>
          <sy val="1.000000">
</sy>
          <sz val="1.000000">
</sz>
          <m11 val="0.877583">
</m11>
          <m12 val="0.000000">
</m12>
          <m13 val="-0.479426">
</m13>
          <m21 val="0.000000">
</m21>
          <m22 val="1.000000">
</m22>
          <m23 val="0.000000">
</m23>
          <m31 val="0.479426">
</m31>
          <m32 val="0.000000">
</m32>
          <m33 val="0.877583">
</m33>
          <FileName val="crate.EMD">
</FileName>
          <Path val="Data/Props/">
</Path>
          <AnimGraphName val="crate.eap">
</AnimGraphName>
          <Techique val="Phong">
</Techique>
          <R val="0.500000">
</R>
          <G val="0.250000">
</G>
          <B val="0.125000">
</B>
          <Alpha val="0.750000">
</Alpha>
          <AlphaRef val="0.300000">
</AlphaRef>
        </Properties>
        <GFX>
          <Type val="Attach">
</Type>
          <Properties>
            <AttachName val="Ship">
</AttachName>
            <LocatorIndex val="2">
</LocatorIndex>
            <Offset>
              <m11 val="1.000000">
</m11>
              <m12 val="0.000000">
</m12>
              <m13 val="0.000000">
</m13>
              <m21 val="0.000000">
</m21>
              <m22 val="0.968912">
</m22>
              <m23 val="0.247404">
</m23>
              <m31 val="0.000000">
</m31>
              <m32 val="-0.247404">
</m32>
              <m33 val="0.968912">
</m33>
              <m41 val="1.000000">
</m41>
              <m42 val="2.000000">
</m42>
              <m43 val="3.000000">
</m43>
            </Offset>
            <AttachSize val="0">
</AttachSize>
          </Properties>
        </GFX>
        <GFX>
          <Type val="Track">
</Type>
          <Properties>
            <TrackName val="Road">
</TrackName>
            <TrigerName val="Lap">
</TrigerName>
            <Rotate val="-30.000000">
</Rotate>
          </Properties>
        </GFX>
)");
    // Music saves no position, so its own keys follow directly after the two start-up flags.
    EXPECT_EQ(NodeText(text, "Theme"), R"(<Properties>
          <ActiveOnStartUp val="1">
</ActiveOnStartUp>
          <ShowOnStartUp val="1">
</ShowOnStartUp>
          <Start val="Data\Sound\Intro.ogg">
</Start>
          <Loop val="Data\Sound\Loop.ogg">
</Loop>
          <Volume val="0.500000">
</Volume>
        </Properties>
)");
    // Keys and fields differ in name here: SoundFile is saved as SFX and Is3D as SND3D. Flags are
    // written as 0 or 1.
    EXPECT_EQ(NodeText(text, "Bell"), R"(<Properties>
          <ActiveOnStartUp val="1">
</ActiveOnStartUp>
          <ShowOnStartUp val="1">
</ShowOnStartUp>
          <x val="0.000000">
</x>
          <y val="0.000000">
</y>
          <z val="0.000000">
</z>
          <SFX val="Data\Sound\Bell &amp; &quot;Horn&quot;.wav">
</SFX>
          <SND3D val="0">
</SND3D>
          <Looped val="1">
</Looped>
          <Distance val="40.000000">
</Distance>
          <DistToFall val="12.500000">
</DistToFall>
          <Volume val="0.250000">
</Volume>
        </Properties>
)");
    // Each record is a <command> block of its own, and inside it the command's name is again a
    // <command> element, so a reader has to tell the two levels apart.
    EXPECT_EQ(NodeText(text, "Go"), R"(<Properties>
          <ActiveOnStartUp val="1">
</ActiveOnStartUp>
          <ShowOnStartUp val="1">
</ShowOnStartUp>
          <x val="0.000000">
</x>
          <y val="0.000000">
</y>
          <z val="0.000000">
</z>
          <TimeToSend val="2.500000">
</TimeToSend>
          <command>
            <Node val="Bell">
</Node>
            <command val="Activate">
</command>
            <p1 val="">
</p1>
            <p2 val="">
</p2>
            <p3 val="">
</p3>
            <p4 val="">
</p4>
            <p5 val="&lt;5&gt;">
</p5>
          </command>
          <command>
            <Node val="Theme">
</Node>
            <command val="Activate">
</command>
            <p1 val="">
</p1>
            <p2 val="">
</p2>
            <p3 val="">
</p3>
            <p4 val="">
</p4>
            <p5 val="&lt;5&gt;">
</p5>
          </command>
        </Properties>
)");
}

TEST_F(SavedKeys, AFreshSceneReadsEveryKeyAndSavesTheSameText) {
    Build();
    const std::string text = S.SaveSceneText();
    // A second scene on the same registry, so nothing left over in S can hide a key that was not
    // read.
    TScene back(Reg);
    TSceneLoadReport report;
    ASSERT_EQ(back.LoadSceneText(text.data(), text.size(), &report), 0);
    EXPECT_TRUE(report.UnfittingModifiers.empty());
    // Saving again also covers keys that have no check of their own below.
    EXPECT_EQ(back.SaveSceneText(), text);

    auto* model = dynamic_cast<TNode_Model*>(back.FindNode("Crate"));
    ASSERT_NE(model, nullptr);
    // sin 0.5 is 0.4794255, saved as 0.479426: off by about 0.0000005. That is more than
    // EXPECT_FLOAT_EQ accepts at this size but within the tolerance given.
    EXPECT_NEAR(model->Rotation._13, MatrixRotationY(0.5f)._13, 1e-6f);
    EXPECT_STREQ(model->MeshHandle.FileName, "crate.EMD");
    EXPECT_STREQ(model->MeshHandle.Folder, "Data/Props/");
    EXPECT_STREQ(model->AnimGraphName, "crate.eap");
    EXPECT_STREQ(model->Technique, "Phong");
    EXPECT_FLOAT_EQ(model->Color[2], 0.125f);
    // Build set this through Color[3]; Alpha() must give the same value.
    EXPECT_FLOAT_EQ(model->Alpha(), 0.75f);
    EXPECT_FLOAT_EQ(model->TargetAlpha, 0.75f);  // the opacity read is also where fades aim
    EXPECT_FLOAT_EQ(model->AlphaRef, 0.3f);
    // Has to hold before the two modifiers are indexed below.
    ASSERT_EQ(model->Modifiers.size(), 2u);
    auto* attach = dynamic_cast<TNode_GFX_Attach*>(model->Modifiers[0].get());
    ASSERT_NE(attach, nullptr);
    EXPECT_STREQ(attach->AttachName, "Ship");
    EXPECT_EQ(attach->LocatorIndex, 2);
    EXPECT_FALSE(attach->AttachSize);
    // Row 4 carries the translation, so _42 is its y, the 2 from Build; _23 below belongs to the
    // rotation.
    EXPECT_NEAR(attach->Offset._42, 2, 1e-6f);
    EXPECT_NEAR(attach->Offset._23, MatrixRotationX(0.25f)._23, 1e-6f);
    auto* follow = dynamic_cast<TNode_GFX_Track*>(model->Modifiers[1].get());
    ASSERT_NE(follow, nullptr);
    EXPECT_STREQ(follow->TrackName, "Road");
    EXPECT_STREQ(follow->TrigerName, "Lap");
    EXPECT_FLOAT_EQ(follow->Rotate, -30);

    auto* music = dynamic_cast<TNode_Music*>(back.FindNode("Theme"));
    ASSERT_NE(music, nullptr);
    EXPECT_STREQ(music->StartFile, "Data\\Sound\\Intro.ogg");
    EXPECT_STREQ(music->LoopFile, "Data\\Sound\\Loop.ogg");
    EXPECT_FLOAT_EQ(music->Volume, 0.5f);

    auto* sound = dynamic_cast<TNode_Sound*>(back.FindNode("Bell"));
    ASSERT_NE(sound, nullptr);
    EXPECT_STREQ(sound->SoundFile, "Data\\Sound\\Bell & \"Horn\".wav");
    EXPECT_FALSE(sound->Is3D);
    EXPECT_TRUE(sound->Looped);
    EXPECT_FLOAT_EQ(sound->Distance, 40);
    EXPECT_FLOAT_EQ(sound->DistToFall, 12.5f);
    EXPECT_FLOAT_EQ(sound->Volume, 0.25f);

    auto* trig = dynamic_cast<TNode_Triger*>(back.FindNode("Go"));
    ASSERT_NE(trig, nullptr);
    EXPECT_FLOAT_EQ(trig->TimeToSend, 2.5f);
    ASSERT_EQ(trig->Commands.size(), 2u);
    // The second record is the one checked, since it shows that repeated <command> blocks are read
    // as separate records in file order.
    EXPECT_STREQ(trig->Commands[1].Node, "Theme");
    EXPECT_STREQ(trig->Commands[1].CommandName, "Activate");
    EXPECT_STREQ(trig->Commands[1].Params[4], "<5>");
}

}  // namespace
