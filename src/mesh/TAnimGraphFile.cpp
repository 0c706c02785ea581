/*
 * Turns the graph's XML into records and back. Parse resets the object, then walks the children of
 * AnimGraph in document order, with ReadNode filling each node and its links and events. Write
 * emits the same elements under the same names, so the two must change together. Order carries
 * meaning, because DefLink and AnimSequence refer to links and clips by position.
 */
#include "mesh/TAnimGraphFile.h"

#include <tinyxml2.h>

#include "platform/Text.h"
#include "scene/SceneValues.h"

namespace {

using tinyxml2::XMLElement;

// True only for the value 1.
void Flag(const XMLElement* parent, const char* name, bool& out) {
    // An absent value leaves the default alone, so Looped stays true when the file says nothing,
    // while a 0 or a 2 turns it off.
    if (const char* text = ValueText(parent, name)) out = ParseInt(text) == 1;
}

void ReadNode(const XMLElement* e, TAnimNodeRecord& node) {
    ReadText(e, "Name", node.Name);
    ReadInt(e, "DefLink", node.DefLink);
    ReadInt(e, "StartFrame", node.StartFrame);
    ReadInt(e, "EndFrame", node.EndFrame);
    ReadInt(e, "AnimSequence", node.AnimSequence);
    Flag(e, "Looped", node.Looped);
    Flag(e, "LogicNode", node.LogicNode);
    Flag(e, "RNDLinkMove", node.RNDLinkMove);
    ReadReal(e, "x", node.x);
    ReadReal(e, "y", node.y);
    for (const XMLElement* l = e->FirstChildElement("AnimLink"); l; l = l->NextSiblingElement("AnimLink")) {
        TAnimLinkRecord& link = node.Links.emplace_back();
        ReadText(l, "command", link.Command);
        ReadText(l, "AnimNode", link.Target);
        ReadReal(l, "BlendTime", link.BlendTime);
    }
    for (const XMLElement* v = e->FirstChildElement("Event"); v; v = v->NextSiblingElement("Event")) {
        TAnimEventRecord& event = node.Events.emplace_back();
        ReadText(v, "command", event.Command);
        ReadReal(v, "time", event.Time);
        for (int i = 0; i < 7; ++i) {
            // Builds the names p1 to p7: the digit is '1' + i, so i = 6 gives p7, and the zeros
            // end the string.
            char key[4] = {'p', char('1' + i), 0, 0};
            ReadText(v, key, event.P[i]);
        }
    }
}

void TextLine(TSceneWriter& w, int level, const char* name, const char* value) {
    // The value is escaped so that a quote or an ampersand in a name does not end the attribute or
    // break the document. The temporary string lives until Line returns, which keeps the pointer
    // from c_str valid during the call.
    w.Line(level, "<%s val=\"%s\">\n</%s>\n", name, EscapeXmlText(value).c_str(), name);
}

void IntLine(TSceneWriter& w, int level, const char* name, int value) {
    w.Line(level, "<%s val=\"%i\">\n</%s>\n", name, value, name);
}

void RealLine(TSceneWriter& w, int level, const char* name, float value) {
    // Three decimals are kept, so a BlendTime of 0.12345 is written as 0.123 and reads back as
    // that.
    w.Line(level, "<%s val=\"%4.3f\">\n</%s>\n", name, static_cast<double>(value), name);
}

}  // namespace

// The reset comes first, so a reused object carries nothing over and text that does not parse
// leaves the defaults; error may be null.
bool TAnimGraphFile::Parse(const char* text, size_t size, std::string* error) {
    *this = TAnimGraphFile();
    tinyxml2::XMLDocument doc;
    if (!text || doc.Parse(text, size) != tinyxml2::XML_SUCCESS) {
        if (error) *error = "the document does not parse";
        return false;
    }
    const XMLElement* root = doc.FirstChildElement("AnimGraph");
    if (!root) {
        if (error) *error = "no AnimGraph element";
        return false;
    }
    ReadText(root, "StartNode", StartNode);
    ReadInt(root, "counter", Counter);
    for (const XMLElement* e = root->FirstChildElement("AnimNode"); e; e = e->NextSiblingElement("AnimNode"))
        ReadNode(e, Nodes.emplace_back());
    for (const XMLElement* e = root->FirstChildElement("AnimSequence"); e; e = e->NextSiblingElement("AnimSequence")) {
        TAnimSequenceRecord& seq = Sequences.emplace_back();
        ReadText(e, "Name", seq.Name);
        ReadText(e, "Path", seq.Path);
    }
    return true;
}

std::string TAnimGraphFile::Write() const {
    TSceneWriter w;
    w.Line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    w.Line(0, "<AnimGraph>\n");
    TextLine(w, 1, "StartNode", StartNode);
    IntLine(w, 1, "counter", Counter);
    for (const TAnimNodeRecord& node : Nodes) {
        w.Line(1, "<AnimNode>\n");
        TextLine(w, 2, "Name", node.Name);
        IntLine(w, 2, "DefLink", node.DefLink);
        IntLine(w, 2, "StartFrame", node.StartFrame);
        IntLine(w, 2, "EndFrame", node.EndFrame);
        IntLine(w, 2, "AnimSequence", node.AnimSequence);
        // Written as 1 or 0, since Flag takes 1 alone as true.
        IntLine(w, 2, "Looped", node.Looped ? 1 : 0);
        IntLine(w, 2, "LogicNode", node.LogicNode ? 1 : 0);
        IntLine(w, 2, "RNDLinkMove", node.RNDLinkMove ? 1 : 0);
        RealLine(w, 2, "x", node.x);
        RealLine(w, 2, "y", node.y);
        for (const TAnimLinkRecord& link : node.Links) {
            w.Line(2, "<AnimLink>\n");
            TextLine(w, 3, "command", link.Command);
            TextLine(w, 3, "AnimNode", link.Target);
            RealLine(w, 3, "BlendTime", link.BlendTime);
            w.Line(2, "</AnimLink>\n");
        }
        for (const TAnimEventRecord& event : node.Events) {
            w.Line(2, "<Event>\n");
            TextLine(w, 3, "command", event.Command);
            RealLine(w, 3, "time", event.Time);
            for (int i = 0; i < 7; ++i) {
                char key[4] = {'p', char('1' + i), 0, 0};
                TextLine(w, 3, key, event.P[i]);
            }
            w.Line(2, "</Event>\n");
        }
        w.Line(1, "</AnimNode>\n");
    }
    // The order is kept because a node's AnimSequence is a position; moving an entry would give
    // nodes another clip.
    for (const TAnimSequenceRecord& seq : Sequences) {
        w.Line(1, "<AnimSequence>\n");
        TextLine(w, 2, "Name", seq.Name);
        TextLine(w, 2, "Path", seq.Path);
        w.Line(1, "</AnimSequence>\n");
    }
    w.Line(0, "</AnimGraph>\n");
    return w.Str();
}
