#pragma once
// Builds RAR 2.0 archives with compressed members token by token, for the cases no fixture
// archive covers (solid archives, 1..4 audio channels, tables sent at the end of a member,
// corrupt streams) and for large benchmark inputs.
//
// The encoder is given the bytes a member must unpack to and told how to code them: literals,
// matches of a given length and distance, repeats of the last or an older distance, audio
// bytes, or a greedy search. It checks every token against the data (a match must really
// repeat earlier bytes), so a test cannot encode something other than what it expects back.
// Each table block's codes are built from the tokens it holds, with every symbol kept codable.
#include <cstdint>
#include <string>
#include <vector>

class TRar20Encoder {
public:
    TRar20Encoder();
    ~TRar20Encoder();
    TRar20Encoder(const TRar20Encoder&) = delete;
    TRar20Encoder& operator=(const TRar20Encoder&) = delete;

    // Starts a member whose unpacked bytes are data. Without solid every state starts afresh
    // (and the first token needs a Block); with it the member continues the previous one.
    void BeginMember(const std::vector<uint8_t>& data, bool solid);
    // Starts a table block: an LZ block, or an audio block of 1..4 channels. keepPrevious sends
    // the lengths as changes to the previous table's. Inside a member the old block ends with
    // the escape symbol.
    void Block(bool audio = false, int channels = 1, bool keepPrevious = false);
    void Literals(size_t count);
    void Match(uint32_t length, uint32_t distance);
    void RepeatLast();                             // last length and distance again
    void OldDistance(int back, uint32_t length);   // back 0..3: the distance used back+1 matches ago
    void ShortMatch(uint32_t distance);            // two bytes, distance 1..256
    void AudioBytes(size_t count);
    // LZ-codes the next count bytes with a hash-chain search (literals, matches, repeats).
    void Greedy(size_t count);
    // Ends the member and returns its packed bytes. With tablesForNext the escape and a new
    // table block (flat code lengths) follow the last token, for the next solid member to use.
    std::vector<uint8_t> EndMember(bool tablesForNext = false, bool audio = false, int channels = 1);

    // False once a token did not fit the data (it is then dropped); the message says which.
    bool Ok() const { return Error.empty(); }
    const std::string& ErrorText() const { return Error; }
    size_t Position() const { return Pos; }

private:
    struct TImpl;
    TImpl* I;
    std::string Error;
    size_t Pos = 0;
    void Fail(const std::string& why);
};

// One member of a test archive, every header field settable.
struct TTestMember {
    std::string name;
    std::vector<uint8_t> packed;
    uint32_t unpSize = 0;
    uint32_t crc = 0;
    uint8_t method = 0x33;
    uint8_t unpVer = 20;
    uint16_t flags = 0x8000;
    uint32_t attr = 0x20;
    uint8_t hostOs = 0;
    std::vector<uint8_t> extra;  // bytes between the name and the data (inside HEAD_SIZE)
};

// A stored member of the given bytes.
TTestMember StoredMember(const std::string& name, const std::vector<uint8_t>& data);
// A compressed member: packed bytes and what they unpack to.
TTestMember PackedMember(const std::string& name, const std::vector<uint8_t>& packed, const std::vector<uint8_t>& data,
                         bool solid = false);
// Marker, main header (flags), members, end block.
std::vector<uint8_t> BuildTestArchive(const std::vector<TTestMember>& members, uint16_t mainFlags = 0,
                                      bool endBlock = true);

uint32_t TestCrc32(const std::vector<uint8_t>& data);
