#pragma once
// DXT1/3/5 blocks on the CPU: decoding for volumes and for devices without the compressed
// formats, and encoding for the texture manager's compression of colour images.
//
// Decoding follows Direct3D: colour endpoints are expanded from 5:6:5 by bit replication; a DXT1
// block whose first endpoint is not greater than the second is in three-colour mode, its fourth
// code transparent black; DXT3 and DXT5 colour blocks always use four colours.
#include <cstdint>

#include "image/Image.h"

// Each decodes one block into 16 RGBA8 pixels, row by row, top row first.
void DecodeDxt1Block(const uint8_t block[8], uint8_t rgba[64]);
void DecodeDxt3Block(const uint8_t block[16], uint8_t rgba[64]);
void DecodeDxt5Block(const uint8_t block[16], uint8_t rgba[64]);

// Decodes a surface of width x height pixels stored as ceil(width/4) x ceil(height/4) blocks
// into width * height * 4 bytes. format must be a DXT format.
void DecodeDxtSurface(PixelFormat format, const uint8_t* blocks, uint32_t width, uint32_t height, uint8_t* rgba);

// Encodes width x height RGBA8 pixels into blocks (edge blocks repeat the last row and column).
// DXT1 keeps no alpha; DXT3 stores alpha in 4 bits, DXT5 interpolated.
void EncodeDxtSurface(PixelFormat format, const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t* blocks);
