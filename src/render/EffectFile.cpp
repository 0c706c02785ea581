/*
 * Turns the text of an effect file into a TEffectFile: GLSL stage sources, techniques with their
 * passes and states, and the parameters found in the GLSL. ParseEffectFile cuts the text into
 * numbered lines and feeds them to TParser, whose Section decides whether a line is GLSL to keep,
 * a state assignment or an error. Finish then checks what can only be known at the end and has
 * ScanEffectUniforms collect the parameters from the stored sources. The first error stops the
 * parse and empties the result. EffectStageText later joins the common blocks and one stage into
 * the text to compile, with line numbers that match the file.
 */
#include "render/EffectFile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Text.h"

namespace {

// The block the next line belongs to. Start lasts until "@effect 1" is seen, Header until the
// first block opens, and after that each block directive moves straight to its own section.
enum class TSection { Start, Header, Common, Vertex, Fragment, Technique, Pass };

bool IsIdentifier(const std::string& s) {
    if (s.empty() || s.size() > kMaxEffectNameLength) return false;
    if (!(isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Carriage returns and line feeds are not in the set because ParseEffectFile has already cut them
// off. When no other character is found both searches fail, and testing one of them is enough.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\f\v"), e = s.find_last_not_of(" \t\f\v");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The line without a "//" comment (outside GLSL blocks nothing else needs the slashes).
std::string StripComment(const std::string& s) {
    size_t c = s.find("//");
    return c == std::string::npos ? s : s.substr(0, c);
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isspace(static_cast<unsigned char>(s[i]))) i++;
        size_t b = i;
        while (i < s.size() && !isspace(static_cast<unsigned char>(s[i]))) i++;
        if (i > b) out.push_back(s.substr(b, i - b));
    }
    return out;
}

// Needs one Line call for each line in file order and then one Finish, stopping at the first
// false. It writes into the caller's TEffectFile as it goes, so after a failure that holds a
// half-built effect, which ParseEffectFile clears.
class TParser {
public:
    TParser(const char* file, TEffectFile& out, std::string& error) : File(file ? file : ""), Out(out), Error(error) {}

    bool Line(int number, const std::string& text);
    bool Finish(int lastLine);

private:
    // Returns false so that a caller can report and leave in one statement. The message reads like
    // "name(12): what".
    bool Fail(int line, const std::string& what) {
        Error = File + "(" + std::to_string(line) + "): " + what;
        return false;
    }
    bool Directive(int number, const std::string& text);
    bool Assignment(int number, const std::string& text);
    TEffectSource* CurrentSource();

    std::string File;
    TEffectFile& Out;
    std::string& Error;
    TSection Section = TSection::Start;
    // Position of the open block in the list that Section selects. It has no meaning in the other
    // sections, where CurrentSource returns null without using it.
    size_t SourceIndex = 0;
    // Lines of each pass's stage choices, for messages about names that are not defined.
    struct TStageRef {
        size_t Technique, Pass;
        int VertexLine, FragmentLine;
    };
    // One entry per pass in file order, so the last one belongs to the pass being read.
    std::vector<TStageRef> Refs;
};

// The pointer goes into a vector that grows with later blocks, so it is fetched anew for each line
// and not kept.
TEffectSource* TParser::CurrentSource() {
    switch (Section) {
    case TSection::Common: return &Out.Common[SourceIndex];
    case TSection::Vertex: return &Out.Vertex[SourceIndex];
    case TSection::Fragment: return &Out.Fragment[SourceIndex];
    default: return nullptr;
    }
}

bool TParser::Line(int number, const std::string& text) {
    std::string trimmed = Trim(text);
    // This test comes before the GLSL one, so a line whose first visible character is '@' ends a
    // shader block; without that a block could not be closed.
    if (!trimmed.empty() && trimmed[0] == '@') return Directive(number, trimmed);
    if (TEffectSource* source = CurrentSource()) {
        // GLSL keeps every line, blank ones included, so its line count stays the file's.
        if (source->Line == 0) source->Line = number;
        // The untrimmed text is stored, with its indentation and comments; comments are removed
        // only from the copy that is scanned for uniforms.
        source->Text += text;
        source->Text += '\n';
        return true;
    }
    std::string rest = Trim(StripComment(trimmed));
    if (rest.empty()) return true;
    switch (Section) {
    case TSection::Start: return Fail(number, "expected \"@effect 1\" before anything else");
    case TSection::Header: return Fail(number, "text outside a block; expected @common, @vertex, @fragment or @technique");
    case TSection::Technique: return Fail(number, "expected @pass after @technique");
    case TSection::Pass: return Assignment(number, rest);
    default: return Fail(number, "unexpected text");
    }
}

bool TParser::Directive(int number, const std::string& text) {
    std::vector<std::string> words = Words(StripComment(text));
    std::string word = words.empty() ? std::string() : words[0];
    std::vector<std::string> args(words.begin() + (words.empty() ? 0 : 1), words.end());

    // Until the version line has been accepted no other directive is possible, so the code below
    // can assume a supported format.
    if (Section == TSection::Start) {
        if (word != "@effect") return Fail(number, "expected \"@effect 1\" before anything else");
        if (args.size() != 1) return Fail(number, "@effect takes the format version");
        if (args[0] != "1") return Fail(number, "format version \"" + args[0] + "\" is not supported (only 1)");
        Out.Version = 1;
        Section = TSection::Header;
        return true;
    }
    if (word == "@effect") return Fail(number, "@effect may only open the file");

    if (word == "@common") {
        if (!args.empty()) return Fail(number, "@common takes no name");
        Out.Common.push_back(TEffectSource());
        Out.Common.back().Line = number + 1;
        SourceIndex = Out.Common.size() - 1;
        Section = TSection::Common;
        return true;
    }
    if (word == "@vertex" || word == "@fragment") {
        bool vertex = word == "@vertex";
        if (args.size() != 1) return Fail(number, word + " takes one name");
        if (!IsIdentifier(args[0])) return Fail(number, "\"" + args[0] + "\" is not a valid stage name");
        // The name must stay free because Finish lets it pass without a definition, and a later
        // lookup that finds no source stands for the built-in stage.
        if (args[0] == "fixed") return Fail(number, "\"fixed\" names the built-in stage and cannot be defined");
        std::vector<TEffectSource>& list = vertex ? Out.Vertex : Out.Fragment;
        for (const TEffectSource& s : list)
            if (s.Name == args[0])
                return Fail(number, word.substr(1) + " stage \"" + args[0] + "\" is defined twice");
        // The product is the highest number of passes a file can have, and it limits the vertex
        // and the fragment list separately.
        if (list.size() >= kMaxEffectTechniques * kMaxEffectPasses) return Fail(number, "too many stages");
        TEffectSource s;
        s.Name = args[0];
        s.Line = number + 1;
        list.push_back(std::move(s));
        SourceIndex = list.size() - 1;
        Section = vertex ? TSection::Vertex : TSection::Fragment;
        return true;
    }
    if (word == "@technique") {
        if (args.size() != 1) return Fail(number, "@technique takes one name");
        if (!IsIdentifier(args[0])) return Fail(number, "\"" + args[0] + "\" is not a valid technique name");
        for (const TEffectTechniqueDesc& t : Out.Techniques)
            if (t.Name == args[0]) return Fail(number, "technique \"" + args[0] + "\" is defined twice");
        if (Out.Techniques.size() >= kMaxEffectTechniques) return Fail(number, "too many techniques");
        // A technique's passes are complete only when the next technique starts, so the check
        // looks back at the previous one and reports its line. Finish does the same for the last
        // technique.
        if (!Out.Techniques.empty() && Out.Techniques.back().Passes.empty())
            return Fail(Out.Techniques.back().Line, "technique \"" + Out.Techniques.back().Name + "\" has no pass");
        TEffectTechniqueDesc t;
        t.Name = args[0];
        t.Line = number;
        Out.Techniques.push_back(std::move(t));
        Section = TSection::Technique;
        return true;
    }
    if (word == "@pass") {
        // A shader block between passes closes the technique, and a @pass after it is refused.
        // Being in one of these two sections also guarantees that Techniques is not empty for the
        // back() below.
        if (Section != TSection::Technique && Section != TSection::Pass)
            return Fail(number, "@pass outside a technique");
        if (args.size() > 1) return Fail(number, "@pass takes at most one name");
        TEffectTechniqueDesc& t = Out.Techniques.back();
        if (t.Passes.size() >= kMaxEffectPasses) return Fail(number, "too many passes in technique \"" + t.Name + "\"");
        TEffectPassDesc p;
        if (!args.empty()) {
            if (!IsIdentifier(args[0])) return Fail(number, "\"" + args[0] + "\" is not a valid pass name");
            p.Name = args[0];
        } else {
            // Unnamed passes are numbered by position, counting named ones too: an unnamed pass
            // after one named "base" becomes "p1".
            p.Name = "p" + std::to_string(t.Passes.size());
        }
        p.Line = number;
        t.Passes.push_back(std::move(p));
        // Both lines start as that of the @pass itself and move when a vertex or fragment
        // assignment follows, so a message has a line to name even without one.
        Refs.push_back({Out.Techniques.size() - 1, t.Passes.size() - 1, number, number});
        Section = TSection::Pass;
        return true;
    }
    return Fail(number, "unknown directive \"" + word + "\"");
}

// Runs only in the Pass section, which @pass enters after adding to both Passes and Refs; the
// back() calls below depend on that.
bool TParser::Assignment(int number, const std::string& text) {
    std::string line = text;
    // One closing semicolon is optional. Blanks before it are removed when the value is trimmed.
    if (!line.empty() && line.back() == ';') line.pop_back();
    size_t eq = line.find('=');
    if (eq == std::string::npos) return Fail(number, "expected \"state = value\"");
    std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (key.empty()) return Fail(number, "missing state name before \"=\"");
    if (value.empty()) return Fail(number, "missing value for \"" + key + "\"");
    TEffectPassDesc& pass = Out.Techniques.back().Passes.back();
    TStageRef& ref = Refs.back();

    // Only the form of the name is checked here. Whether the stage exists is left to Finish, so a
    // technique may stand above the shaders it uses.
    if (key == "vertex" || key == "fragment") {
        if (value != "fixed" && !IsIdentifier(value)) return Fail(number, "\"" + value + "\" is not a valid stage name");
        if (key == "vertex") {
            pass.Vertex = value;
            ref.VertexLine = number;
        } else {
            pass.Fragment = value;
            ref.FragmentLine = number;
        }
        return true;
    }

    std::string name = key;
    uint32_t index = 0;
    bool indexed = false;
    size_t open = key.find('[');
    if (open != std::string::npos) {
        // The bracket must close the key, so "name[0]x" is malformed, while blanks as in "name [ 0
        // ]" are accepted.
        size_t close = key.find(']', open);
        if (close == std::string::npos || close != key.size() - 1) return Fail(number, "malformed index in \"" + key + "\"");
        std::string digits = Trim(key.substr(open + 1, close - open - 1));
        // At most three digits keeps atoi within 999, far from overflow; the real limit is tested
        // once the kind of state is known.
        if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
            return Fail(number, "malformed index in \"" + key + "\"");
        index = static_cast<uint32_t>(atoi(digits.c_str()));
        name = Trim(key.substr(0, open));
        indexed = true;
    }
    TEffectStateName state;
    if (!FindEffectState(name.c_str(), state)) return Fail(number, "unknown state \"" + name + "\"");
    if (state.Kind == TEffectStateKind::Render) {
        if (indexed) return Fail(number, "render state \"" + name + "\" takes no index");
    } else {
        // Stage and sampler states exist once per stage, so a missing index is an error and does
        // not silently mean stage 0.
        if (!indexed) return Fail(number, "state \"" + name + "\" needs a stage index, e.g. " + name + "[0]");
        if (index > kEffectMaxStage)
            return Fail(number, "index " + std::to_string(index) + " of \"" + name + "\" is outside 0.." +
                                    std::to_string(kEffectMaxStage));
    }
    TEffectAssignment a;
    a.Kind = state.Kind;
    a.Index = index;
    a.State = state.State;
    a.Line = number;
    std::string why;
    if (!ParseEffectStateValue(state, value.c_str(), a.Value, why)) return Fail(number, name + ": " + why);
    if (pass.States.size() >= kMaxEffectAssignments) return Fail(number, "too many states in one pass");
    // A state assigned twice is kept twice and counts twice towards the limit. CEffect::BeginPass
    // writes the list in order, so the later value wins.
    pass.States.push_back(a);
    return true;
}

// The stage names are checked before the uniforms are scanned, so Params is filled only for a file
// that has passed every other test.
bool TParser::Finish(int lastLine) {
    if (Section == TSection::Start) return Fail(lastLine, "expected \"@effect 1\" before anything else");
    if (Out.Techniques.empty()) return Fail(lastLine, "the effect defines no technique");
    if (Out.Techniques.back().Passes.empty())
        return Fail(Out.Techniques.back().Line, "technique \"" + Out.Techniques.back().Name + "\" has no pass");
    for (const TStageRef& r : Refs) {
        const TEffectTechniqueDesc& t = Out.Techniques[r.Technique];
        const TEffectPassDesc& p = t.Passes[r.Pass];
        if (p.Vertex != "fixed" && !Out.FindVertex(p.Vertex))
            return Fail(r.VertexLine, "pass \"" + p.Name + "\" of technique \"" + t.Name + "\" names vertex stage \"" +
                                          p.Vertex + "\", which the file does not define");
        if (p.Fragment != "fixed" && !Out.FindFragment(p.Fragment))
            return Fail(r.FragmentLine, "pass \"" + p.Name + "\" of technique \"" + t.Name +
                                            "\" names fragment stage \"" + p.Fragment + "\", which the file does not define");
    }
    // The scanner adds to one list and skips names it already holds, so a uniform declared in both
    // stages becomes one parameter. This order decides which declaration supplies the shape:
    // common blocks, then vertex, then fragment.
    for (const TEffectSource& s : Out.Common) ScanEffectUniforms(s.Text, Out.Params);
    for (const TEffectSource& s : Out.Vertex) ScanEffectUniforms(s.Text, Out.Params);
    for (const TEffectSource& s : Out.Fragment) ScanEffectUniforms(s.Text, Out.Params);
    return true;
}

// ---- uniforms -------------------------------------------------------------------------------

// GLSL without comments; line breaks kept.
std::string WithoutComments(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n') i++;
        } else if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            i += 2;
            while (i < s.size() && !(s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/')) {
                if (s[i] == '\n') out += '\n';
                i++;
            }
            // For a comment that is never closed this stops at the end of the text instead of
            // going past it.
            i = i + 2 <= s.size() ? i + 2 : s.size();
            out += ' ';
        } else {
            out += s[i++];
        }
    }
    return out;
}

// Word is true for names and numbers alike; any other character is a token of its own with Word
// false.
struct TToken {
    std::string Text;
    bool Word = false;
};

// Enough of GLSL's tokens to find declarations, and no more: "1.5" comes out as "1", "." and "5".
// As only the preprocessor lines themselves are dropped, declarations in both branches of an #if
// are seen.
std::vector<TToken> Tokens(const std::string& s) {
    std::vector<TToken> out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (isspace(c)) {
            i++;
        } else if (c == '#') {
            // Preprocessor lines carry no declarations of their own.
            while (i < s.size() && s[i] != '\n') i++;
        } else if (isalnum(c) || c == '_') {
            size_t b = i;
            while (i < s.size() && (isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) i++;
            out.push_back({s.substr(b, i - b), true});
        } else {
            out.push_back({std::string(1, s[i]), false});
            i++;
        }
    }
    return out;
}

// Floats per element of a GLSL type; 0 for types that are no parameter (samplers, structs).
bool TypeShape(const std::string& t, uint32_t& per, uint32_t& columns, uint32_t& rows) {
    // Both stay 0 for scalars and vectors; CEffect::SetValues uses Columns to tell a matrix from
    // them.
    columns = rows = 0;
    static const char* scalars[] = {"float", "int", "uint", "bool"};
    for (const char* s : scalars)
        if (t == s) {
            per = 1;
            return true;
        }
    static const char* vectors[] = {"vec", "ivec", "uvec", "bvec"};
    for (const char* v : vectors) {
        size_t n = strlen(v);
        // The length must be the prefix plus one digit, so "vec3" gives 3 while "vec" and "vec34"
        // match nothing.
        if (t.size() == n + 1 && t.compare(0, n, v) == 0 && t[n] >= '2' && t[n] <= '4') {
            per = static_cast<uint32_t>(t[n] - '0');
            return true;
        }
    }
    if (t.size() >= 4 && t.compare(0, 3, "mat") == 0) {
        if (t.size() == 4 && t[3] >= '2' && t[3] <= '4') {
            columns = rows = static_cast<uint32_t>(t[3] - '0');
        } else if (t.size() == 6 && t[3] >= '2' && t[3] <= '4' && t[4] == 'x' && t[5] >= '2' && t[5] <= '4') {
            // GLSL names columns first: "mat4x3" has 4 columns of 3 rows, 12 floats in all.
            columns = static_cast<uint32_t>(t[3] - '0');
            rows = static_cast<uint32_t>(t[5] - '0');
        } else {
            return false;
        }
        per = columns * rows;
        return true;
    }
    return false;
}

bool IsQualifier(const std::string& w) {
    static const char* words[] = {"highp", "mediump", "lowp", "flat", "smooth", "noperspective", "invariant"};
    for (const char* q : words)
        if (w == q) return true;
    return false;
}

}  // namespace

// The result points into the file's own list, so it lasts only as long as that list is unchanged.
// Null means no stage has the name, which includes "fixed".
const TEffectSource* TEffectFile::FindVertex(const std::string& name) const {
    for (const TEffectSource& s : Vertex)
        if (s.Name == name) return &s;
    return nullptr;
}

const TEffectSource* TEffectFile::FindFragment(const std::string& name) const {
    for (const TEffectSource& s : Fragment)
        if (s.Name == name) return &s;
    return nullptr;
}

// Appends to what the list already holds, so several sources can be gathered by repeated calls. It
// walks the tokens with one index, and each inner loop checks the end, so a declaration cut off by
// the end of the text ends the scan.
void ScanEffectUniforms(const std::string& glsl, std::vector<TEffectParamDecl>& out) {
    std::vector<TToken> t = Tokens(WithoutComments(glsl));
    size_t i = 0;
    auto skipStatement = [&]() {
        while (i < t.size() && t[i].Text != ";") i++;
    };
    while (i < t.size()) {
        if (!(t[i].Word && t[i].Text == "uniform")) {
            i++;
            continue;
        }
        i++;
        // layout(...) and precision words may come before the type.
        while (i < t.size()) {
            if (t[i].Word && t[i].Text == "layout" && i + 1 < t.size() && t[i + 1].Text == "(") {
                while (i < t.size() && t[i].Text != ")") i++;
                i++;
            } else if (t[i].Word && IsQualifier(t[i].Text)) {
                i++;
            } else {
                break;
            }
        }
        if (i >= t.size()) break;
        uint32_t per = 0, columns = 0, rows = 0;
        if (!t[i].Word || !TypeShape(t[i].Text, per, columns, rows)) {
            // Samplers and structs end up here, and so do uniform blocks. For a block this goes to
            // the first semicolon; the members after it are passed over as they do not start with
            // "uniform".
            skipStatement();
            continue;
        }
        i++;
        // name [ '[' size ']' ] { ',' name [ '[' size ']' ] } ';'
        while (i < t.size() && t[i].Word) {
            TEffectParamDecl d;
            d.Name = t[i].Text;
            d.PerElement = per;
            d.Columns = columns;
            d.Rows = rows;
            i++;
            if (i < t.size() && t[i].Text == "[") {
                d.Array = true;
                i++;
                // 0 stands for a size that could not be read, such as a macro or "4*2", and lets
                // the setters enlarge the array. "[8]" gives 8.
                d.Elements = 0;
                if (i < t.size() && t[i].Word && t[i].Text.find_first_not_of("0123456789") == std::string::npos &&
                    t[i].Text.size() <= 6) {
                    // The six-digit limit keeps atoi from overflowing. Zero or a number above
                    // kMaxEffectArray leaves the size unread.
                    uint32_t n = static_cast<uint32_t>(atoi(t[i].Text.c_str()));
                    if (n > 0 && n <= kMaxEffectArray && i + 1 < t.size() && t[i + 1].Text == "]") d.Elements = n;
                }
                while (i < t.size() && t[i].Text != "]") i++;
                if (i < t.size()) i++;
            }
            if (i < t.size() && t[i].Text == "=") {
                // An initialiser: skip to the next declarator or the end of the statement.
                int depth = 0;
                // Commas inside parentheses belong to the initialiser: in "vec2 a = vec2(1, 2), b"
                // only the second comma leads to the next name.
                while (i < t.size() && !(depth == 0 && (t[i].Text == "," || t[i].Text == ";"))) {
                    if (t[i].Text == "(") depth++;
                    if (t[i].Text == ")") depth--;
                    i++;
                }
            }
            bool known = false;
            for (const TEffectParamDecl& p : out) known = known || p.Name == d.Name;
            // The first declaration of a name wins. Names starting with "eng_" or "gl_" get no
            // parameter, so the setters of CEffect report them as unknown.
            if (!known && d.Name.rfind("eng_", 0) != 0 && d.Name.rfind("gl_", 0) != 0) out.push_back(d);
            if (i < t.size() && t[i].Text == ",") {
                i++;
                // The next name shares the type already read, so "vec4 a, b[2]" gives two
                // parameters of 4 floats per element.
                continue;
            }
            break;
        }
        skipStatement();
    }
}

bool ParseEffectFile(const void* data, size_t size, const char* fileName, TEffectFile& out, std::string& error) {
    // Cleared at the start and again on each failure below, so the caller gets a complete effect
    // or an empty one.
    out = TEffectFile();
    error.clear();
    const char* name = fileName ? fileName : "";
    // Null data counts as an empty file, which Finish then rejects for its missing "@effect 1".
    if (!data && size) size = 0;
    if (size > kMaxEffectFileBytes) {
        error = std::string(name) + "(0): the file is larger than " + std::to_string(kMaxEffectFileBytes) + " bytes";
        return false;
    }
    const char* text = static_cast<const char*>(data);
    size_t at = 0;
    // A UTF-8 byte order mark is skipped; left in, it would come before the '@' and the first line
    // would not be seen as a directive.
    if (size >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) at = 3;
    TParser parser(name, out, error);
    int number = 0;
    while (at < size) {
        number++;
        size_t end = at;
        while (end < size && text[end] != '\n' && text[end] != '\r') {
            if (text[end] == '\0') {
                error = std::string(name) + "(" + std::to_string(number) + "): the file holds a NUL byte; it is not text";
                out = TEffectFile();
                return false;
            }
            end++;
        }
        std::string line(text + at, end - at);
        // A carriage return with a line feed is one break, and either alone is one too. Counting
        // the pair as two would shift every later line number.
        if (end < size && text[end] == '\r' && end + 1 < size && text[end + 1] == '\n') end++;
        // Steps past the break. After a last line without one this lands beyond size, which the
        // loop condition takes as the end; a closing break does not add an empty line.
        at = end + 1;
        if (!parser.Line(number, line)) {
            out = TEffectFile();
            return false;
        }
    }
    if (!parser.Finish(number)) {
        out = TEffectFile();
        return false;
    }
    return true;
}

// All common blocks come first, even those that follow the stage in the file, so a stage can use
// their declarations. Each part gets its own "#line", because the joined text no longer has the
// file's line order.
std::string EffectStageText(const TEffectFile& file, const TEffectSource& stage) {
    std::string s;
    for (const TEffectSource& c : file.Common) {
        s += "#line " + std::to_string(c.Line) + "\n";
        s += c.Text;
    }
    s += "#line " + std::to_string(stage.Line) + "\n";
    s += stage.Text;
    return s;
}
