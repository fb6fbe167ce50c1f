#pragma once
// The pictures the simulator makes of its documents: thumbnails, page previews and the files of
// stored-data jobs. Every picture is a function of the document's name, the page and the colour
// treatment only, so that a test can make the same bytes and compare them with what arrived.
#include <cstddef>
#include <string>

#include "sim/simulator.h"

namespace corvane {
namespace sim {

/// The thumbnail of a document as get_document_thumbnail sends it: a small JPEG of page 1, in
/// the document's form (colour, gray or black and white).
std::string thumbnail_of(const Document& d);

/// The preview of page `page` (1-based) as get_document_preview sends it, in the document's
/// picture_type (box service FILE_TYPE code): 0 JPEG, 1 TIFF, 2 PDF, 5 PNG. XPS (3) and
/// CODED_PDF (4) previews are sent as the PDF picture, labelled with their own type. A page
/// outside the document gives an empty string.
std::string preview_of(const Document& d, int page);

/// A file of a stored-data job: `file_type` is a stored-data FILE_TYPE code (0 JPEG, 1 TIFF,
/// 2 PDF), `color` a COLOR_SELECTION_TYPE code, `page` 1-based, or 0 for the whole document in
/// one file (a multi-page TIFF or PDF; for JPEG the pages one under another), of at most its
/// first 100 pages. Empty for a type the device does not convert to, or a page outside the
/// document.
std::string job_file(const Document& d, int file_type, int color, int page);

/// The generated content of a job file when DeviceState::job_file_size is set: `length` bytes
/// starting at `offset` of the file of page `page` (0 for the whole-document file). Any range
/// can be made on its own, so a reader can check a large file piece by piece.
void fill_large_job_file(int page, unsigned long long offset, unsigned char* out, size_t length);
/// The whole generated file of `size` bytes (for small sizes in tests).
std::string large_job_file(unsigned long long size, int page);

// The encoders, for pictures of any content. `pixels` holds `width * height` samples of
// `channels` bytes (1 gray, 3 RGB), rows top to bottom.
std::string encode_jpeg(int width, int height, int channels, const unsigned char* pixels);
std::string encode_png(int width, int height, int channels, const unsigned char* pixels);
/// A baseline uncompressed TIFF of `pages` images of the same size, one after the other.
std::string encode_tiff(int width, int height, int channels, const unsigned char* pixels,
                        int pages = 1);

}  // namespace sim
}  // namespace corvane
