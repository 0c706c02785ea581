#pragma once
// The RAR 2.0 audio predictor, shared by the packer and the unpacker: each channel predicts its
// next byte from its last byte and the last four deltas with adaptive weights, and the code
// carries the prediction error. Every 32 bytes the weight whose change would have reduced the
// accumulated error most is moved by one step. Both sides must move the state identically or
// every later byte comes out wrong, so there is one copy of it.
#include <cstdlib>

struct TRar20AudioChannel {
    int K[5] = {};
    int D1 = 0, D2 = 0, D3 = 0, D4 = 0;
    int LastDelta = 0;
    unsigned Dif[11] = {};
    unsigned ByteCount = 0;
    int LastChar = 0;

    // Moves the deltas on and returns the predicted byte; channelDelta is the delta of the
    // channel coded before this one.
    int Predict(int channelDelta) {
        ByteCount++;
        D4 = D3;
        D3 = D2;
        D2 = LastDelta - D1;
        D1 = LastDelta;
        const int predicted = 8 * LastChar + K[0] * D1 + K[1] * D2 + K[2] * D3 + K[3] * D4 + K[4] * channelDelta;
        return (predicted >> 3) & 0xFF;
    }

    // Takes the coded error delta and the byte it gave (ch = predicted - delta), adapts the
    // weights and leaves this channel's delta in channelDelta.
    void Adapt(int delta, int ch, int& channelDelta) {
        const int d = static_cast<int>(static_cast<unsigned>(static_cast<signed char>(delta)) << 3);
        Dif[0] += std::abs(d);
        Dif[1] += std::abs(d - D1);
        Dif[2] += std::abs(d + D1);
        Dif[3] += std::abs(d - D2);
        Dif[4] += std::abs(d + D2);
        Dif[5] += std::abs(d - D3);
        Dif[6] += std::abs(d + D3);
        Dif[7] += std::abs(d - D4);
        Dif[8] += std::abs(d + D4);
        Dif[9] += std::abs(d - channelDelta);
        Dif[10] += std::abs(d + channelDelta);
        channelDelta = LastDelta = static_cast<signed char>(ch - LastChar);
        LastChar = ch;
        if ((ByteCount & 0x1F) != 0) return;
        unsigned minDif = Dif[0], best = 0;
        Dif[0] = 0;
        for (unsigned i = 1; i < 11; ++i) {
            if (Dif[i] < minDif) {
                minDif = Dif[i];
                best = i;
            }
            Dif[i] = 0;
        }
        if (best == 0) return;
        int& k = K[(best - 1) / 2];
        if (best & 1) {
            if (k >= -16) --k;
        } else {
            if (k < 16) ++k;
        }
    }
};
