// The editor's three dialogs: an animation node (name, clip, looping, start mark, events), a
// link (command, blend time, default mark) and a logic node (its links, their targets, random
// choice). Texts from the edit boxes are cut to the fields they go into.
#include <cstdio>

#include "animeditor/CAnimGraphEditor.h"
#include "platform/Text.h"
#include "scene/SceneValues.h"

namespace {

// Moves data between the selected record of Project and the boxes of three modal dialogs.
// OpenDialog fills the boxes and shows the window; the Process methods do nothing while their
// window is hidden, and otherwise poll its events and write the boxes back. They share the
// selection kept in Project (node, link, event, LogicLink), which says which record the boxes
// belong to. So the boxes must be stored before that selection moves and refilled right after, or
// the text of one record lands in another. Event and logic edits reach the project while the
// dialog is open; a node's name, clip and marks wait for Ok.
const char* const kEventFields[7] = {"IDTRG_Node", "IDTRG_Cmd", "IDTRG_P1", "IDTRG_P2",
                                     "IDTRG_P3",   "IDTRG_P4",  "IDTRG_P5"};

// Shows three decimals, so a value read back from the box is rounded to thousandths: 0.12345 is
// shown, and then parsed, as 0.123.
void Real(GuiManager& gui, const char* name, float value) {
    char text[32];
    snprintf(text, sizeof text, "%4.3f", static_cast<double>(value));
    gui.SetText(name, text);
}

}  // namespace

// Works on the selected node and does nothing without one. The boxes are filled before the window
// is shown.
void CAnimGraphEditor::OpenDialog(EGraphDialog dialog) {
    const int n = Project.SelectedNode;
    if (n < 0 || n >= static_cast<int>(Project.Nodes.size())) return;
    TAnimNodeRecord& node = Project.Nodes[n];
    const char* window = nullptr;
    switch (dialog) {
        case EGraphDialog::AnimNode:
            window = "IDD_AnimNode";
            OldName = node.Name;
            // Ok assigns a clip only when this is set. Without the reset, a clip picked in an
            // earlier dialog that was cancelled would go to this node.
            ClipChosen = false;
            Gui.SetText("IDAND_Name", node.Name);
            Gui.SetText("IDAND_Clip", Project.ClipName(n));
            Gui.SetText("IDAND_Status", "");
            Gui.SetValue("IDAND_Looped", node.Looped ? 1 : 0);
            Gui.SetValue("IDAND_DefNode", Project.IsStart(n) ? 1 : 0);
            // An index left from another node could fit this node's list too. With -1 the
            // refreshes below show the list without a selection and empty fields.
            Project.SelectedEvent = -1;
            RefreshEventList();
            RefreshEventFields();
            break;
        case EGraphDialog::Link: {
            window = "IDD_Link";
            // The caller must have selected a link of this node; just the node index is checked
            // above.
            const TAnimLinkRecord& link = node.Links[Project.SelectedLink];
            Gui.SetText("IDLnk_Command", link.Command);
            Real(Gui, "IDLnk_BlendTime", link.BlendTime);
            Gui.SetValue("IDLnk_DefLink", node.DefLink == Project.SelectedLink ? 1 : 0);
            break;
        }
        case EGraphDialog::LogicNode:
            window = "IDD_LogicNode";
            // Which link is shown depends on Project.LogicLink; an index outside the node's links
            // gives empty boxes.
            RefreshLogicDialog();
            break;
        case EGraphDialog::None:
            // Leaves before the calls below, which need a window name.
            return;
    }
    Gui.Show(window, true);
    Gui.ShowModal(window, true);
}

// Rebuilds the list with one row per event in order, so a row number is also an event index. The
// selection is set again after the rows are new.
void CAnimGraphEditor::RefreshEventList() {
    Gui.ClearItems("IDTRG_CList");
    const int n = Project.SelectedNode;
    if (n < 0 || n >= static_cast<int>(Project.Nodes.size())) return;
    // P[1] is the text of the IDTRG_Cmd box, so editing that box changes the row's label.
    for (const TAnimEventRecord& e : Project.Nodes[n].Events) Gui.AddItem("IDTRG_CList", e.P[1][0] ? e.P[1] : "Not set");
    Gui.SetSelectedIndex("IDTRG_CList", Project.SelectedEvent);
}

void CAnimGraphEditor::RefreshEventFields() {
    const int n = Project.SelectedNode;
    // Stays null when no event is selected; the boxes are then reset, so that no text of the
    // former event remains.
    const TAnimEventRecord* e = nullptr;
    if (n >= 0 && n < static_cast<int>(Project.Nodes.size()) && Project.SelectedEvent >= 0 &&
        Project.SelectedEvent < static_cast<int>(Project.Nodes[n].Events.size()))
        e = &Project.Nodes[n].Events[Project.SelectedEvent];
    if (e) Real(Gui, "IDTRG_Frame", e->Time);
    else Gui.SetText("IDTRG_Frame", "0");
    for (int i = 0; i < 7; ++i) Gui.SetText(kEventFields[i], e ? e->P[i] : "");
}

// Runs in a fixed order: store the boxes of the selected event, handle the event buttons and the
// list, then the clip, then Ok or Cancel.
void CAnimGraphEditor::ProcessAnimNodeDialog() {
    if (!Gui.IsVisible("IDD_AnimNode")) return;
    const int n = Project.SelectedNode;
    // The node can be gone while the window is open; the dialog then closes without storing
    // anything.
    if (n < 0 || n >= static_cast<int>(Project.Nodes.size())) {
        Gui.ShowModal("IDD_AnimNode", false);
        Gui.Show("IDD_AnimNode", false);
        return;
    }
    TAnimNodeRecord& node = Project.Nodes[n];
    // A reference, so assigning ev moves the selection that both refresh methods read.
    int& ev = Project.SelectedEvent;
    // The selected event is stored on each call, not on Ok, so Cancel does not take these edits
    // back. It comes before the buttons so that Copy and a change of row work with the latest
    // text. The reference e ends with this block, before adding an event can move the records.
    if (ev >= 0 && ev < static_cast<int>(node.Events.size())) {
        TAnimEventRecord& e = node.Events[ev];
        e.Time = ParseReal(Gui.GetText("IDTRG_Frame"));
        if (e.Time < 0) e.Time = 0;
        // Compared before the loop overwrites P[1]. The list is rebuilt only for a new label, and
        // case does not count: "Fire" to "fire" leaves the row as it is.
        const bool renamed = !EqualNoCase(e.P[1], Gui.GetText("IDTRG_Cmd"));
        // The order of kEventFields is the order of P: box i belongs to text i.
        for (int i = 0; i < 7; ++i) CopyText(e.P[i], Gui.GetText(kEventFields[i]));
        if (renamed) RefreshEventList();
    }
    if (Gui.WasEvent("IDTRG_Add", GUI_EV_LEFT_UP)) {
        // The new event becomes the selected one, so its fields must be shown at once; otherwise
        // the next call would store the former event's boxes into it.
        ev = Project.AddEvent(n);
        RefreshEventList();
        RefreshEventFields();
    }
    if (Gui.WasEvent("IDTRG_Copy", GUI_EV_LEFT_UP)) {
        const int copy = Project.CopyEvent(n, ev);
        // A negative result means no copy was made, and the selection stays.
        if (copy >= 0) ev = copy;
        RefreshEventList();
        RefreshEventFields();
    }
    if (Gui.WasEvent("IDTRG_Del", GUI_EV_LEFT_UP)) {
        Project.DeleteEvent(n, ev);
        // After a deletion the same index would name the event that followed. With no selection
        // the boxes are reset and the next call stores nothing.
        ev = -1;
        RefreshEventList();
        RefreshEventFields();
    }
    if (Gui.WasEvent("IDTRG_CList", GUI_EV_SELECTION)) {
        // The old event's boxes were stored at the top of this call, so they can be overwritten:
        // going from event 0 to 2 saves the text to 0 and then shows 2.
        ev = Gui.GetSelectedIndex("IDTRG_CList");
        RefreshEventFields();
    }
    // The button picks a clip in the data tree; Enter in the box takes the path typed there, taken
    // relative to the working folder as the data tree names it.
    auto take = [this](const std::string& path) {
        // A path with a leading slash is kept; another is put below the working folder:
        // "Data/a.esa" with "/work" becomes "/work/Data/a.esa".
        ChosenClip = path[0] == '/' ? path : Project.WorkDir + "/" + path;
        ClipChosen = true;
        // The box shows the name behind the last slash of either kind, "a.esa" in that example, or
        // the whole path if it has none. ChosenClip keeps the full path for Ok.
        const size_t cut = ChosenClip.find_last_of("/\\");
        Gui.SetText("IDAND_Clip", ChosenClip.c_str() + (cut == std::string::npos ? 0 : cut + 1));
    };
    if (Gui.WasEvent("IDAND_ClipFile", GUI_EV_ENTER) && Gui.GetText("IDAND_ClipFile")[0])
        take(Gui.GetText("IDAND_ClipFile"));
    if (Gui.WasEvent("IDAND_LoadClip", GUI_EV_LEFT_UP) || Gui.WasEvent("IDAND_LoadClip", GUI_EV_ENTER)) {
        // The callback holds its own copy of take, a local, so it can run after this method has
        // returned. It also holds this, so the editor must still exist then.
        Gui.OpenDataFileDialog("Select Clip", "*.esa;*.efa", Gui.GetText("IDAND_ClipFile"),
                               [this, take](const std::string& folder, const std::string& file) {
                                   Gui.SetText("IDAND_ClipFile", (folder + file).c_str());
                                   // Folder and file are joined as they are, so the folder has to
                                   // come with its closing slash.
                                   take(folder + file);
                               });
    }
    if (Gui.WasEvent("IDAND_Ok", GUI_EV_LEFT_UP)) {
        char name[64];
        // The name is cut to 63 characters before the tests, so what is tested is what Rename
        // gets.
        CopyText(name, Gui.GetText("IDAND_Name"));
        if (!name[0] || Project.NameTaken(name, n)) {
            Gui.SetText("IDAND_Status", name[0] ? "Another node has that name" : "A node needs a name");
            // A refusal returns with the dialog still open and the reason in the status line.
            return;
        }
        // Comes before Rename and the marks, so a clip that is refused leaves those untouched.
        if (ClipChosen && !Project.AssignClip(n, ChosenClip.c_str())) {
            Gui.SetText("IDAND_Status", "Not a skeletal or frame clip");
            return;
        }
        Project.Rename(n, name);
        node.Looped = Gui.GetValue("IDAND_Looped") != 0;
        // Ticking makes this node the start; clearing the tick changes nothing, so the start moves
        // by ticking another node.
        if (Gui.GetValue("IDAND_DefNode")) Project.SetStart(n);
        Gui.ShowModal("IDD_AnimNode", false);
        Gui.Show("IDD_AnimNode", false);
        Project.ClearSelection();
        Edited();
    } else if (Gui.WasEvent("IDAND_Cancel", GUI_EV_LEFT_UP)) {
        Gui.ShowModal("IDD_AnimNode", false);
        Gui.Show("IDD_AnimNode", false);
        Project.ClearSelection();
    }
}

void CAnimGraphEditor::ProcessLinkDialog() {
    if (!Gui.IsVisible("IDD_Link")) return;
    const int n = Project.SelectedNode, l = Project.SelectedLink;
    // The node index is tested first, so Nodes[n] is not reached with a bad one.
    const bool valid = n >= 0 && n < static_cast<int>(Project.Nodes.size()) && l >= 0 &&
                       l < static_cast<int>(Project.Nodes[n].Links.size());
    const bool ok = Gui.WasEvent("IDLnk_Ok", GUI_EV_LEFT_UP);
    // Three things close the dialog: a selection that is no longer valid, Ok and Cancel. Only Ok
    // with a valid link writes the boxes back.
    if (!valid || ok || Gui.WasEvent("IDLnk_Cancel", GUI_EV_LEFT_UP)) {
        if (valid && ok) {
            TAnimLinkRecord& link = Project.Nodes[n].Links[l];
            CopyText(link.Command, Gui.GetText("IDLnk_Command"));
            link.BlendTime = ParseReal(Gui.GetText("IDLnk_BlendTime"));
            // A negative time becomes no blending time at all: "-0.5" is stored as 0.
            if (link.BlendTime < 0) link.BlendTime = 0;
            // As with the start mark, a tick sets the default link and a cleared tick leaves it.
            if (Gui.GetValue("IDLnk_DefLink")) Project.Nodes[n].DefLink = l;
        }
        Gui.ShowModal("IDD_Link", false);
        Gui.Show("IDD_Link", false);
        Project.ClearSelection();
        Edited();
    }
}

// Refills the whole dialog from the node, overwriting what is typed in the boxes; callers that
// want to keep that text call StoreLogicFields first.
void CAnimGraphEditor::RefreshLogicDialog() {
    const int n = Project.SelectedNode;
    if (n < 0 || n >= static_cast<int>(Project.Nodes.size())) return;
    const TAnimNodeRecord& node = Project.Nodes[n];
    Gui.SetValue("IDLND_RND", node.RNDLinkMove ? 1 : 0);
    Gui.ClearItems("IDLND_LinkList");
    // Each link gives one row, even with a target that no node has, so row numbers stay equal to
    // link indexes.
    for (const TAnimLinkRecord& link : node.Links)
        Gui.AddItem("IDLND_LinkList", Project.FindNode(link.Target) >= 0 ? link.Target : "Node not set");
    Gui.ClearItems("IDLND_Node");
    // entry counts rows of the box, not nodes, because logic nodes are left out. With Idle, a
    // logic node and Run, Run is node 2 but row 1.
    int chosen = -1, entry = 0;
    const bool haveLink = Project.LogicLink >= 0 && Project.LogicLink < static_cast<int>(node.Links.size());
    for (const TAnimNodeRecord& other : Project.Nodes) {
        if (other.LogicNode) continue;
        Gui.AddItem("IDLND_Node", other.Name);
        if (haveLink && EqualNoCase(other.Name, node.Links[Project.LogicLink].Target)) chosen = entry;
        ++entry;
    }
    // Without a valid link both lists lose their selection and the boxes below are emptied.
    Gui.SetSelectedIndex("IDLND_LinkList", haveLink ? Project.LogicLink : -1);
    Gui.SetSelectedIndex("IDLND_Node", chosen);
    if (haveLink) {
        Gui.SetText("IDLND_Command", node.Links[Project.LogicLink].Command);
        Real(Gui, "IDLND_BlendTime", node.Links[Project.LogicLink].BlendTime);
    } else {
        Gui.SetText("IDLND_Command", "");
        Gui.SetText("IDLND_BlendTime", "0.0");
    }
    // The mark shows whether the link in the dialog is the default one.
    Gui.SetValue("IDLND_DefLink", haveLink && node.DefLink == Project.LogicLink ? 1 : 0);
}

// Writes command and blend time to the link at LogicLink, so it must run while that index still
// names the link shown. The target is stored by the node box's own event. Without a valid link it
// does nothing.
void CAnimGraphEditor::StoreLogicFields() {
    const int n = Project.SelectedNode;
    if (n < 0 || n >= static_cast<int>(Project.Nodes.size())) return;
    TAnimNodeRecord& node = Project.Nodes[n];
    if (Project.LogicLink < 0 || Project.LogicLink >= static_cast<int>(node.Links.size())) return;
    TAnimLinkRecord& link = node.Links[Project.LogicLink];
    CopyText(link.Command, Gui.GetText("IDLND_Command"));
    link.BlendTime = ParseReal(Gui.GetText("IDLND_BlendTime"));
    if (link.BlendTime < 0) link.BlendTime = 0;
}

void CAnimGraphEditor::ProcessLogicDialog() {
    if (!Gui.IsVisible("IDD_LogicNode")) return;
    const int n = Project.SelectedNode;
    if (n < 0 || n >= static_cast<int>(Project.Nodes.size())) {
        Gui.ShowModal("IDD_LogicNode", false);
        Gui.Show("IDD_LogicNode", false);
        return;
    }
    TAnimNodeRecord& node = Project.Nodes[n];
    if (Gui.WasEvent("IDLND_Add", GUI_EV_LEFT_UP)) {
        // Stored before LogicLink moves to the new link, or the text just typed for the old one
        // would be lost.
        StoreLogicFields();
        Project.LogicLink = Project.AddEmptyLink(n);
        RefreshLogicDialog();
    }
    if (Gui.WasEvent("IDLND_Del", GUI_EV_LEFT_UP) && Project.LogicLink >= 0) {
        StoreLogicFields();
        Project.RemoveLink(n, Project.LogicLink);
        // Removing the last link can leave LogicLink without a link; the refresh then shows empty
        // boxes.
        RefreshLogicDialog();
    }
    // A click flips the node's own value at once; the box is not read.
    if (Gui.WasEvent("IDLND_RND", GUI_EV_LEFT_UP)) node.RNDLinkMove = !node.RNDLinkMove;
    if ((Gui.WasEvent("IDLND_Node", GUI_EV_SELECTION) || Gui.WasEvent("IDLND_Node", GUI_EV_COMBO)) &&
        Project.LogicLink >= 0 && Project.LogicLink < static_cast<int>(node.Links.size())) {
        const int pick = Gui.GetSelectedIndex("IDLND_Node");
        // Goes by the text of the row, since a row number is not a node index here. A negative
        // pick means no row, and the target stays.
        if (pick >= 0) CopyText(node.Links[Project.LogicLink].Target, Gui.GetItemText("IDLND_Node", pick));
        // The refresh loads command and blend time from the link again, so what is typed there has
        // to be stored first.
        StoreLogicFields();
        RefreshLogicDialog();
    }
    if (Gui.WasEvent("IDLND_LinkList", GUI_EV_SELECTION)) {
        // The order matters: going from link 0 to 2, the boxes are stored to 0, then the index
        // moves, then 2 is shown. With the index moved first, link 2 would get the text of link 0.
        StoreLogicFields();
        Project.LogicLink = Gui.GetSelectedIndex("IDLND_LinkList");
        RefreshLogicDialog();
    }
    const bool ok = Gui.WasEvent("IDLND_Ok", GUI_EV_LEFT_UP);
    if (ok || Gui.WasEvent("IDLND_Cancel", GUI_EV_LEFT_UP)) {
        // Cancel drops just what was typed since the last store; links added, removed or given a
        // new target stay changed.
        if (ok) StoreLogicFields();
        Gui.ShowModal("IDD_LogicNode", false);
        Gui.Show("IDD_LogicNode", false);
        Edited();
    }
}
