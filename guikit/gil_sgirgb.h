// The SGI RGB reader: verbatim images of one byte per channel, grey (one or two
// channels) or colour (three or more), as direct RGB pixels.
#pragma once
#include <cstdint>
#include <cstdio>

#include "guikit/gil.h"
#include "guikit/glib.h"

constexpr int SGIRGB_MAGIC = 474;
constexpr long SGIRGB_HEADER = 512;

// A 16-bit big-endian value; 0xffff past the end of the file.
unsigned sgirgb_getshort(FILE *fp);
// Reads an open file record; -1, or 0 with errstr set.
int sgirgb_read(gil_file *f, gil_data *data);
// The reader of load_image: -1, or 0 (only logged).
int gilread_sgirgb_data(gui_object *obj, const char *file, gil_data *data);
