/*
 * Applies edits to a graph in which links and the start node refer to nodes by name, while clips
 * and the selection are held as indices. Renaming therefore rewrites the names that links carry,
 * and deleting a node removes its links and clears the selection, because later indices shift.
 * Edits check their indices first and answer a refusal with -1 or false. Documents pass through
 * TAnimGraphFile in both directions: writing copies the records into one, and reading parses into
 * a local one whose records are moved in only after the parse succeeds.
 */
#include "animeditor/TAnimProject.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "mesh/TEFAAnimClip.h"
#include "mesh/TESAAnimClip.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

// Formats numbers with '.' whatever locale the process was given, for as long as it lives.
class TCNumericLocale {
public:
    // uselocale switches the calling thread alone, so number formatting in other threads is
    // untouched. If newlocale fails, Locale stays null and nothing is switched.
    TCNumericLocale() {
        Locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
        if (Locale) Previous = uselocale(Locale);
    }
    ~TCNumericLocale() {
        if (!Locale) return;
        // The old locale must be back in use before the other is freed, since a locale still in
        // use may not be freed.
        uselocale(Previous);
        freelocale(Locale);
    }
    // A copy would free the same locale twice.
    TCNumericLocale(const TCNumericLocale&) = delete;
    TCNumericLocale& operator=(const TCNumericLocale&) = delete;

private:
    locale_t Locale = static_cast<locale_t>(0);
    locale_t Previous = static_cast<locale_t>(0);
};

// The caller must have read all six bytes. Comparing four bytes includes the zero after the three
// letters, and either version is accepted with either signature.
bool IsClipHeader(const unsigned char* h) {
    const bool esa = memcmp(h, "esa", 4) == 0;
    const bool efa = memcmp(h, "efa", 4) == 0;
    // The low byte comes first: bytes 06 03 give 0x0306.
    const unsigned version = h[4] | (unsigned(h[5]) << 8);
    return (esa || efa) && (version == kESAVersion || version == kEFAVersion);
}

// Splits "dir/name" at the last separator of either kind.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    // The folder keeps its separator, so "Data/Walk.esa" gives "Data/" and "Walk.esa". A bare name
    // gives an empty folder, which the clip methods replace with WorkDir.
    const size_t cut = path.find_last_of("/\\");
    folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    name = cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// WorkDir is left alone, so a load that starts here still resolves clips against the same folder.
void TAnimProject::NewProject() {
    Nodes.clear();
    Sequences.clear();
    StartNode[0] = 0;
    Counter = 0;
    PanX = PanY = 0;
    ClearSelection();
}

void TAnimProject::ClearSelection() {
    SelectedNode = SelectedLink = LinkSource = LinkTarget = SelectedEvent = LogicLink = -1;
}

// Rename passes its own index as except, so a node may change only the case of its name; -1
// excludes no node.
bool TAnimProject::NameTaken(const char* name, int except) const {
    for (int i = 0; i < static_cast<int>(Nodes.size()); ++i)
        if (i != except && EqualNoCase(Nodes[i].Name, name)) return true;
    return false;
}

int TAnimProject::FindNode(const char* name) const {
    for (int i = 0; i < static_cast<int>(Nodes.size()); ++i)
        if (EqualNoCase(Nodes[i].Name, name)) return i;
    return -1;
}

int TAnimProject::AddNode(bool logic) {
    // The first node added becomes the start node below, so without this test a logic node could
    // take that place.
    if (logic && !StartNode[0]) return -1;
    TAnimNodeRecord node;
    // A file may hold a node named like the next default: skip to a free number.
    do snprintf(node.Name, sizeof node.Name, "Node%i", Counter++);
    while (NameTaken(node.Name, -1));
    node.LogicNode = logic;
    // Undoes the pan so the node appears in the middle: with PanX 0.2 it is stored at 0.3, and 0.3
    // + 0.2 is 0.5.
    node.x = 0.5f - PanX;
    node.y = 0.5f - PanY;
    Nodes.push_back(node);
    if (!StartNode[0]) CopyText(StartNode, node.Name);
    return static_cast<int>(Nodes.size()) - 1;
}

int TAnimProject::CopyNode(int index) {
    if (!ValidNode(index)) return -1;
    TAnimNodeRecord copy;
    // This reference points into Nodes, so everything needed is read from it before push_back,
    // which may move the records.
    const TAnimNodeRecord& from = Nodes[index];
    copy.AnimSequence = from.AnimSequence;
    copy.StartFrame = from.StartFrame;
    copy.EndFrame = from.EndFrame;
    copy.Looped = from.Looped;
    copy.LogicNode = from.LogicNode;
    copy.RNDLinkMove = from.RNDLinkMove;
    copy.x = from.x + kCopyOffset;
    copy.y = from.y + kCopyOffset;
    do snprintf(copy.Name, sizeof copy.Name, "Node%i", Counter++);
    while (NameTaken(copy.Name, -1));
    Nodes.push_back(copy);
    return static_cast<int>(Nodes.size()) - 1;
}

// Expects a valid link index. With DefLink 3, removing link 1 makes it 2, removing link 3 makes it
// -1, and removing link 4 leaves it.
void TAnimProject::RemoveLinkAt(TAnimNodeRecord& node, int link) {
    node.Links.erase(node.Links.begin() + link);
    if (node.DefLink == link) node.DefLink = -1;
    else if (node.DefLink > link) --node.DefLink;
}

bool TAnimProject::RemoveLink(int node, int link) {
    if (!ValidNode(node) || link < 0 || link >= static_cast<int>(Nodes[node].Links.size())) return false;
    RemoveLinkAt(Nodes[node], link);
    if (SelectedNode == node && SelectedLink == link) SelectedLink = -1;
    // Keeps LogicLink inside the shortened list: at 2 with two links left it becomes 1, and with
    // none left it becomes -1.
    if (LogicLink >= static_cast<int>(Nodes[node].Links.size())) LogicLink = static_cast<int>(Nodes[node].Links.size()) - 1;
    return true;
}

bool TAnimProject::DeleteNode(int index) {
    if (!ValidNode(index)) return false;
    const std::string name = Nodes[index].Name;
    // Links are walked from the last to the first, so an erase moves only those already checked.
    for (TAnimNodeRecord& node : Nodes)
        for (int l = static_cast<int>(node.Links.size()) - 1; l >= 0; --l)
            if (EqualNoCase(node.Links[l].Target, name.c_str())) RemoveLinkAt(node, l);
    const bool wasStart = EqualNoCase(StartNode, name.c_str());
    Nodes.erase(Nodes.begin() + index);
    ClearSelection();
    // When only logic nodes remain, the loop finds no candidate and the start name stays empty;
    // the next AddNode of an animation node then fills it.
    if (wasStart || Nodes.empty()) {
        StartNode[0] = 0;
        for (const TAnimNodeRecord& node : Nodes)
            if (!node.LogicNode) {
                CopyText(StartNode, node.Name);
                break;
            }
    }
    return true;
}

int TAnimProject::AddLink(int source, int target) {
    if (!ValidNode(source) || !ValidNode(target) || source == target || Nodes[source].LogicNode) return -1;
    TAnimNodeRecord& node = Nodes[source];
    // Links hold names, so a duplicate is found by comparing target names, ignoring case as
    // FindNode does.
    for (const TAnimLinkRecord& link : node.Links)
        if (EqualNoCase(link.Target, Nodes[target].Name)) return -1;
    TAnimLinkRecord& link = node.Links.emplace_back();
    CopyText(link.Target, Nodes[target].Name);
    link.BlendTime = kDefaultBlend;
    return static_cast<int>(node.Links.size()) - 1;
}

// Unlike AddLink, this accepts logic nodes. Until the target names an existing node, LinkMarker
// fails for the link and PickLink passes over it.
int TAnimProject::AddEmptyLink(int node) {
    if (!ValidNode(node)) return -1;
    Nodes[node].Links.emplace_back().BlendTime = kDefaultBlend;
    return static_cast<int>(Nodes[node].Links.size()) - 1;
}

bool TAnimProject::Rename(int index, const char* name) {
    if (!ValidNode(index) || !name) return false;
    char fitted[64];
    // The tests below run on the 64-byte copy, which is also the text stored in the node and its
    // links.
    CopyText(fitted, name);
    if (!fitted[0] || NameTaken(fitted, index)) return false;
    TAnimNodeRecord& node = Nodes[index];
    // Links and the start name are matched against the old name, so the node's own name must
    // change last.
    for (TAnimNodeRecord& other : Nodes)
        for (TAnimLinkRecord& link : other.Links)
            if (EqualNoCase(link.Target, node.Name)) CopyText(link.Target, fitted);
    if (EqualNoCase(StartNode, node.Name)) CopyText(StartNode, fitted);
    CopyText(node.Name, fitted);
    return true;
}

bool TAnimProject::SetStart(int node) {
    if (!ValidNode(node)) return false;
    CopyText(StartNode, Nodes[node].Name);
    return true;
}

bool TAnimProject::IsStart(int node) const { return ValidNode(node) && EqualNoCase(StartNode, Nodes[node].Name); }

int TAnimProject::AddEvent(int node) {
    if (!ValidNode(node)) return -1;
    TAnimEventRecord& event = Nodes[node].Events.emplace_back();
    CopyText(event.Command, "command");
    return static_cast<int>(Nodes[node].Events.size()) - 1;
}

// The copy goes to the end of the list, not beside its source, so existing event indices stay
// valid.
int TAnimProject::CopyEvent(int node, int event) {
    if (!ValidNode(node) || event < 0 || event >= static_cast<int>(Nodes[node].Events.size())) return -1;
    auto& events = Nodes[node].Events;
    const TAnimEventRecord copy = events[event];
    events.push_back(copy);
    return static_cast<int>(events.size()) - 1;
}

bool TAnimProject::DeleteEvent(int node, int event) {
    if (!ValidNode(node) || event < 0 || event >= static_cast<int>(Nodes[node].Events.size())) return false;
    Nodes[node].Events.erase(Nodes[node].Events.begin() + event);
    return true;
}

std::string TAnimProject::RelativeFolder(const std::string& folder) const {
    std::string norm = NormalizeDataPath(folder.c_str());
    std::string base = NormalizeDataPath(WorkDir.c_str());
    // The closing slash makes the prefix test match whole folder names: "/work/" does not match
    // "/workshop/a".
    if (!base.empty() && base.back() != '/') base += '/';
    std::string rel;
    // With base "/work/", "/work/anim" becomes "/anim", "/other/anim" stays as it is, and "anim"
    // becomes "/anim". The slashes are turned round at the end, giving "\anim\" for the first.
    if (norm.rfind(base, 0) == 0) rel = "/" + norm.substr(base.size());
    else if (!norm.empty() && norm[0] == '/') rel = norm;
    else rel = "/" + norm;
    // Each branch above leaves at least one character, so back() is valid here.
    if (rel.back() != '/') rel += '/';
    // Stored as the data tree writes folders, so a project reads the same everywhere.
    for (char& c : rel)
        if (c == '/') c = '\\';
    return rel;
}

// All checks come before the append, so a refused clip leaves Sequences unchanged. Duplicates are
// not looked for here; AssignClip searches first.
int TAnimProject::AddClip(const char* path) {
    if (!path || !path[0]) return -1;
    const std::string disk = ResolveDiskPath(path);
    unsigned char header[kClipHeaderBytes];
    size_t got = 0;
    if (FILE* f = fopen(disk.c_str(), "rb")) {
        got = fread(header, 1, sizeof header, f);
        fclose(f);
    } else {
        Log().Write("Clip %s not added: the file cannot be read", path);
        return -1;
    }
    // The length is tested first, so bytes that fread did not fill are never examined.
    if (got < sizeof header || !IsClipHeader(header)) {
        Log().Write("Clip %s not added: not an ESA or EFA clip of a known version", path);
        return -1;
    }
    std::string folder, name;
    SplitPath(path, folder, name);
    // A length equal to the array size is refused too, because the ending zero needs a place.
    if (name.size() >= sizeof(TAnimSequenceRecord::Name)) {
        Log().Write("Clip %s not added: the file name is too long", path);
        return -1;
    }
    const std::string rel = RelativeFolder(folder.empty() ? WorkDir : folder);
    if (rel.size() >= sizeof(TAnimSequenceRecord::Path)) {
        Log().Write("Clip %s not added: the folder is too long", path);
        return -1;
    }
    TAnimSequenceRecord& seq = Sequences.emplace_back();
    CopyText(seq.Name, name.c_str());
    CopyText(seq.Path, rel.c_str());
    return static_cast<int>(Sequences.size()) - 1;
}

int TAnimProject::FindSequence(const char* name, const char* folder) const {
    // Both folders are normalised before the comparison, as stored ones use backslashes.
    const std::string want = NormalizeDataPath(folder);
    for (int i = 0; i < static_cast<int>(Sequences.size()); ++i)
        if (EqualNoCase(Sequences[i].Name, name) && EqualNoCase(NormalizeDataPath(Sequences[i].Path).c_str(), want.c_str()))
            return i;
    return -1;
}

bool TAnimProject::AssignClip(int node, const char* path) {
    if (!ValidNode(node) || !path || !path[0]) return false;
    std::string folder, name;
    SplitPath(path, folder, name);
    // The search uses the same folder form that AddClip stores, so nodes given the same file share
    // one sequence, and a known clip is not read again.
    int seq = FindSequence(name.c_str(), RelativeFolder(folder.empty() ? WorkDir : folder).c_str());
    if (seq < 0) seq = AddClip(path);
    if (seq < 0) return false;
    Nodes[node].AnimSequence = seq;
    return true;
}

// The pointer leads into Sequences, so it holds only until that list changes. An index outside the
// list, such as -1, gives the empty text.
const char* TAnimProject::ClipName(int node) const {
    if (!ValidNode(node)) return "";
    const int seq = Nodes[node].AnimSequence;
    return seq >= 0 && seq < static_cast<int>(Sequences.size()) ? Sequences[seq].Name : "";
}

int TAnimProject::PickNode(float x, float y, bool animationOnly, int except) const {
    // Where boxes overlap, the node latest in the list wins. A point exactly on the edge counts as
    // a hit.
    for (int i = static_cast<int>(Nodes.size()) - 1; i >= 0; --i) {
        const TAnimNodeRecord& n = Nodes[i];
        if (i == except || (animationOnly && n.LogicNode)) continue;
        if (std::fabs(x - n.x) <= kPickHalfWidth && std::fabs(y - n.y) <= kPickHalfHeight) return i;
    }
    return -1;
}

// The outputs are written only on success.
bool TAnimProject::LinkMarker(int node, int link, float& x, float& y, float& angle) const {
    if (!ValidNode(node) || link < 0 || link >= static_cast<int>(Nodes[node].Links.size())) return false;
    const int target = FindNode(Nodes[node].Links[link].Target);
    if (target < 0) return false;
    const TAnimNodeRecord& a = Nodes[node];
    const TAnimNodeRecord& b = Nodes[target];
    x = (a.x + b.x) * 0.5f;
    y = (a.y + b.y) * 0.5f;
    // The midpoint lies on the line to the target, so this is also the direction of the whole
    // link: from (0.2, 0.2) to (0.6, 0.2) the marker is at (0.4, 0.2) with angle 0.
    angle = std::atan2(y - a.y, x - a.x);
    return true;
}

TLinkPick TAnimProject::PickLink(float px, float py) const {
    for (int i = static_cast<int>(Nodes.size()) - 1; i >= 0; --i)
        for (int l = 0; l < static_cast<int>(Nodes[i].Links.size()); ++l) {
            float mx, my, angle;
            if (!LinkMarker(i, l, mx, my, angle)) continue;
            const float dx = px - mx, dy = py - my;
            // Turns the offset into the link's own axes. For a marker at (0.4, 0.2) with angle 0,
            // the point (0.405, 0.203) gives along 0.005 and across 0.003, a hit.
            const float along = dx * std::cos(angle) + dy * std::sin(angle);
            const float across = -dx * std::sin(angle) + dy * std::cos(angle);
            // Only the side towards the target counts. Two links joining the same nodes in
            // opposite directions share a midpoint, and this tells them apart.
            if (along >= 0 && along <= kMarkerAlong && std::fabs(across) < kMarkerAcross) return {i, l};
        }
    return {};
}

// Pan, selection and WorkDir are not copied, so changing them does not alter the written document.
TAnimGraphFile TAnimProject::ToFile() const {
    TAnimGraphFile file;
    CopyText(file.StartNode, StartNode);
    file.Counter = Counter;
    file.Nodes = Nodes;
    file.Sequences = Sequences;
    return file;
}

std::string TAnimProject::Write() const {
    // Must outlive the formatting below; the caller's locale returns once the text is made.
    TCNumericLocale cLocale;
    return ToFile().Write();
}

bool TAnimProject::RestoreText(const std::string& text) {
    TAnimGraphFile file;
    // Parsing goes into the local file, so a failure leaves the project as it was.
    if (!file.Parse(text.data(), text.size(), nullptr)) return false;
    CopyText(StartNode, file.StartNode);
    Counter = file.Counter;
    Nodes = std::move(file.Nodes);
    Sequences = std::move(file.Sequences);
    ClearSelection();
    return true;
}

bool TAnimProject::SaveProject(const char* path, std::string* error) const {
    const std::string text = Write();
    if (!path || !path[0] || !WriteFileAtomic(path, text.data(), text.size())) {
        Log().Write("Animation project %s not saved: the file cannot be written", path ? path : "");
        if (error) *error = "the file cannot be written";
        return false;
    }
    return true;
}

bool TAnimProject::LoadProject(const char* path, std::string* error) {
    // Emptied before anything is read, so a failed load does not leave the earlier project in
    // place, unlike RestoreText.
    NewProject();
    std::vector<uint8_t> bytes;
    if (!path || !ReadFileBytes(path, bytes, kMaxGraphFileBytes)) {
        Log().Write("Animation project %s not loaded: the file cannot be read", path ? path : "");
        if (error) *error = "the file cannot be read";
        return false;
    }
    TAnimGraphFile file;
    std::string why;
    if (!file.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &why)) {
        Log().Write("Animation project %s not loaded: %s", path, why.c_str());
        if (error) *error = why;
        return false;
    }
    CopyText(StartNode, file.StartNode);
    Counter = file.Counter;
    Nodes = std::move(file.Nodes);
    Sequences = std::move(file.Sequences);
    for (const TAnimSequenceRecord& seq : Sequences) {
        std::string clip = WorkDir + "/" + NormalizeDataPath(seq.Path) + "/" + seq.Name;
        // A file that cannot be opened leaves got at 0, so it meets the same test and message as
        // one too short or of another kind.
        unsigned char header[kClipHeaderBytes] = {};
        size_t got = 0;
        if (FILE* f = fopen(ResolveDiskPath(NormalizeDataPath(clip.c_str()).c_str()).c_str(), "rb")) {
            got = fread(header, 1, sizeof header, f);
            fclose(f);
        }
        if (got < sizeof header || !IsClipHeader(header))
            Log().Write("Animation project %s: clip %s%s is missing or not a clip; kept in the project", path, seq.Path,
                        seq.Name);
    }
    return true;
}
