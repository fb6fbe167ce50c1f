// Pictures of the simulator's documents, drawn from the document's name and the page, and the
// small encoders that write them: baseline JPEG, PNG (zlib), uncompressed TIFF and a plain PDF.
#include "sim/pictures.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace corvane {
namespace sim {
namespace {

// ---------------------------------------------------------------------------------------------
// Drawing

enum class Tone { COLOR, GRAY, MONO };

// Thumbnail and page sides are all multiples of 8, so these pictures split into whole JPEG blocks.
// At 280 rows a page, a full 100-page file is 28000 rows high.
constexpr int kThumbWidth = 64, kThumbHeight = 88;
constexpr int kPageWidth = 200, kPageHeight = 280;
// A whole-document file holds at most this many pages: a JPEG stays under its 65535 rows, and a
// document that claims a million pages does not make a file of gigabytes.
constexpr int kMaxPagesInOneFile = 100;

uint64_t mix64(uint64_t x) {  // splitmix64's finaliser
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Iterating as unsigned char keeps bytes above 0x7f from being sign-extended into the upper bits
// of the hash, so the result does not depend on whether plain char is signed.
uint64_t name_hash(const std::string& name) {  // FNV-1a
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

// What a page looks like: its colours and where its stripes start, from the name and page.
struct Look {
    unsigned char paper[3];
    unsigned char ink[3];
    unsigned char accent[3];
    int stripe;
    int page;
};

// The look is a pure function of name and page, so a thumbnail, a preview and a job file of the
// same page agree without any stored state.
Look look_of(const std::string& name, int page) {
    // The final mix matters because the fields below are cut from separate bit ranges of h;
    // neighbouring pages would otherwise get related colours.
    const uint64_t h = mix64(name_hash(name) ^ (static_cast<uint64_t>(page) * 0x2545f4914f6cdd1dULL));
    Look look;
    for (int c = 0; c < 3; ++c) {
        // Each range is chosen so that the sum fits a byte: paper is 215 to 246, ink at most 95,
        // accent 64 to 223. Since a gray value lies between the smallest and largest channel,
        // paper always passes the mono threshold of 160 and ink never does, so blocks stay black
        // on white in MONO.
        look.paper[c] = static_cast<unsigned char>(215 + ((h >> (8 * c)) & 0x1f));
        look.ink[c] = static_cast<unsigned char>((h >> (24 + 8 * c)) & 0x5f);
        look.accent[c] = static_cast<unsigned char>(64 + ((h >> (16 + 11 * c)) & 0x9f));
    }
    look.stripe = static_cast<int>((h >> 48) & 0xff);
    look.page = page;
    return look;
}

// The colour of one point of a page of `width` x `height`: a header bar, one block per page
// number (so that page n shows n blocks), and stripes in the lower half.
const unsigned char* color_at(const Look& look, int x, int y, int width, int height,
                              unsigned char* mixed) {
    // The tests run from front to back: header, blocks, stripes, paper. The result points into
    // `look` or at `mixed`, so it is valid only while both live and until `mixed` is written
    // again.
    if (y < height / 8) return look.accent;
    // The minimum of 2 keeps pitch above zero for the divisions below. A 200 pixel wide page gets
    // cells of 20, a pitch of 26 and a first row at y = 45.
    const int cell = std::max(2, width / 10);
    const int pitch = cell + cell / 3;
    const int top = height / 8 + cell / 2;
    // Points left of or above the grid must be excluded first, because integer division rounds
    // small negative offsets to 0 and would count them as column or row 0.
    if (x >= cell / 2 && y >= top) {
        const int column = (x - cell / 2) / pitch;
        const int row = (y - top) / pitch;
        const int index = row * 6 + column;
        // The column test stops the right margin from wrapping: at width 200, x = 166 gives column
        // 6, whose index in row 0 equals that of the first block in row 1. The remainder tests
        // leave the gaps between blocks unpainted, and pages above 24 show 24 blocks.
        if (column < 6 && index < std::min(look.page, 24) && (x - cell / 2) % pitch < cell &&
            (y - top) % pitch < cell)
            return look.ink;
    }
    // The sum x + y makes the stripes diagonal, six pixels wide, alternating between paper and a
    // half-way mix with the accent; look.stripe shifts where they begin.
    if (y > height / 2 && ((x + y + look.stripe) / 6) % 2 == 0) {
        for (int c = 0; c < 3; ++c)
            mixed[c] = static_cast<unsigned char>((look.paper[c] + look.accent[c]) / 2);
        return mixed;
    }
    return look.paper;
}

// The weights add up to 256, so the shift by 8 maps white to exactly 255 and the result cannot
// leave the byte range.
int gray_of(const unsigned char* rgb) { return (77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2]) >> 8; }

// Rows run from top to bottom without padding, with the channels of a pixel side by side. The
// encoders rely on exactly this layout, with 1 or 3 channels.
struct Raster {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<unsigned char> pixels;
};

// Pages `first`..`last` of a document, one under another.
Raster draw(const std::string& name, int first, int last, Tone tone, int width, int height) {
    Raster r;
    r.width = width;
    r.height = height * (last - first + 1);
    r.channels = tone == Tone::COLOR ? 3 : 1;
    // The cast comes first so that the product is computed in size_t and not in int. The loops
    // below write exactly this many bytes through `out`, which is never checked against the end.
    r.pixels.resize(static_cast<size_t>(r.width) * r.height * r.channels);
    unsigned char* out = r.pixels.data();
    for (int page = first; page <= last; ++page) {
        // Look is computed once per page, and y restarts at 0 for each page, so every page has its
        // own header and blocks within the tall raster.
        const Look look = look_of(name, page);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                unsigned char mixed[3];
                const unsigned char* c = color_at(look, x, y, width, height, mixed);
                if (tone == Tone::COLOR) {
                    *out++ = c[0];
                    *out++ = c[1];
                    *out++ = c[2];
                } else {
                    const int g = gray_of(c);
                    *out++ = static_cast<unsigned char>(tone == Tone::GRAY ? g : (g >= 160 ? 255 : 0));
                }
            }
        }
    }
    return r;
}

// The tone a document's form shows in: colour and mixed documents in colour.
Tone tone_of_form(int form) {
    switch (form) {
        case 2: return Tone::MONO;  // MONOCHROME
        case 3: return Tone::GRAY;  // GRAY
        default: return Tone::COLOR;
    }
}

// A colour selection of a stored-data job; the AUTO ones follow the document, keeping colour
// documents in colour and turning the others into the named tone.
Tone tone_of_selection(int color, int form) {
    // Forms 0 and 1 count as coloured here. Selection 4 therefore gives MONO for a gray document,
    // while selection 3 leaves it gray.
    const bool colored = form == 0 || form == 1;
    switch (color) {
        case 1: return Tone::GRAY;
        case 2: return Tone::MONO;
        case 3: return tone_of_form(form);
        case 4: return colored ? Tone::COLOR : Tone::MONO;
        case 5: return colored ? Tone::COLOR : Tone::GRAY;
        default: return Tone::COLOR;
    }
}

// ---------------------------------------------------------------------------------------------
// Baseline JPEG: 8x8 blocks without subsampling, a fixed quality, and Huffman tables of equal
// code lengths that cover every symbol (valid for any decoder, if not the smallest file).

const unsigned char kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Both tables are in row order, not zigzag order; scaled_quant and transform index them that way,
// and encode_jpeg reorders them only when writing them out.
const unsigned char kLumaQuant[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const unsigned char kChromaQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The first two members are what the file stores, the last two are the encoder's lookup by symbol.
// Both sides must describe the same codes, or a decoder would read other symbols than were
// written.
struct HuffmanTable {
    unsigned char counts[16] = {};        // codes of each length 1..16
    std::vector<unsigned char> symbols;   // in code order
    uint16_t code[256] = {};
    unsigned char length[256] = {};
};

// All symbols with codes of one length: canonical codes 0, 1, 2, ... of that length.
HuffmanTable flat_table(const std::vector<unsigned char>& symbols, int bits) {
    HuffmanTable t;
    t.counts[bits - 1] = static_cast<unsigned char>(symbols.size());
    t.symbols = symbols;
    for (size_t i = 0; i < symbols.size(); ++i) {
        t.code[symbols[i]] = static_cast<uint16_t>(i);
        t.length[symbols[i]] = static_cast<unsigned char>(bits);
    }
    return t;
}

// A DC symbol is the bit count of a difference, and 0 to 11 covers the full range of 8-bit
// baseline JPEG. The table is built on first use and shared afterwards.
const HuffmanTable& dc_table() {
    static const HuffmanTable t = [] {
        std::vector<unsigned char> s;
        for (int i = 0; i <= 11; ++i) s.push_back(static_cast<unsigned char>(i));
        return flat_table(s, 4);
    }();
    return t;
}

// An AC symbol holds the zero run in its high four bits and the value's bit count in the low four.
// Run 3 with size 2 is 0x32, which lands at position 2 + 30 + 1 = 33 and so gets code 0x21. Sizes
// start at 1, so the two special symbols are not added twice.
const HuffmanTable& ac_table() {
    static const HuffmanTable t = [] {
        std::vector<unsigned char> s = {0x00, 0xf0};  // end of block, sixteen zeros
        for (int run = 0; run < 16; ++run)
            for (int size = 1; size <= 10; ++size)
                s.push_back(static_cast<unsigned char>((run << 4) | size));
        return flat_table(s, 8);
    }();
    return t;
}

// Packs codes into bytes, highest bit first, and appends them to the caller's string. Up to seven
// bits wait in byte_, so nothing else may be appended to that string between the first put and
// flush.
class BitWriter {
public:
    explicit BitWriter(std::string& out) : out_(out) {}
    void put(uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = static_cast<unsigned char>((byte_ << 1) | ((bits >> i) & 1));
            if (++filled_ == 8) emit();
        }
    }
    // A pending byte is completed and goes through emit, so it is stuffed too if the padding makes
    // it 0xff. On a byte boundary nothing is added.
    void flush() {  // pads with ones
        while (filled_ != 0) put(1, 1);
    }

private:
    void emit() {
        out_ += static_cast<char>(byte_);
        // Within JPEG scan data 0xff starts a marker; the zero after it tells the decoder that it
        // is plain data.
        if (byte_ == 0xff) out_ += '\0';  // stuffed
        byte_ = 0;
        filled_ = 0;
    }
    std::string& out_;
    unsigned char byte_ = 0;
    int filled_ = 0;
};

// Gives the JPEG size category: 0 for 0, 1 for 1 and -1, 3 for 5 and -5. put_value needs this same
// number to write the value back unambiguously.
int magnitude_bits(int v) {
    v = std::abs(v);
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

void put_value(BitWriter& w, int v, int size) {
    if (size == 0) return;
    // Negative values are moved up so that their top bit is 0, while positive ones have it set.
    // With size 3, 5 is written as 101 and -5 becomes -5 + 8 - 1 = 2, or 010.
    w.put(static_cast<uint32_t>(v < 0 ? v + (1 << size) - 1 : v), size);
}

// High byte first, as JPEG wants its lengths and dimensions. Higher bits are dropped, so callers
// have to keep values within 65535.
void put_u16(std::string& out, int v) {
    out += static_cast<char>((v >> 8) & 0xff);
    out += static_cast<char>(v & 0xff);
}

void put_huffman_segment(std::string& out, int table_class, int id, const HuffmanTable& t) {
    out += "\xff\xc4";
    // A JPEG segment length counts its own two bytes but not the marker: 31 for the DC table and
    // 181 for the AC table.
    put_u16(out, 2 + 1 + 16 + static_cast<int>(t.symbols.size()));
    out += static_cast<char>((table_class << 4) | id);
    for (unsigned char c : t.counts) out += static_cast<char>(c);
    for (unsigned char s : t.symbols) out += static_cast<char>(s);
}

// Quality must be at least 1, as it is a divisor. At 90 the scale is 20, so a base entry of 16
// becomes (320 + 50) / 100 = 3. The clamp keeps entries within one byte and above zero, since
// transform divides by them.
void scaled_quant(const unsigned char* base, int quality, int* out) {
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    for (int i = 0; i < 64; ++i) out[i] = std::min(255, std::max(1, (base[i] * scale + 50) / 100));
}

// Forward DCT of one block of level-shifted samples, quantised, in zigzag order.
void transform(const float* block, const int* quant, int* out) {
    static const std::vector<float> cosines = [] {
        std::vector<float> c(64);
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u)
                c[x * 8 + u] = static_cast<float>(std::cos((2 * x + 1) * u * M_PI / 16));
        return c;
    }();
    float rows[64];
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u) {
            float s = 0;
            for (int x = 0; x < 8; ++x) s += block[y * 8 + x] * cosines[x * 8 + u];
            // The first coefficient of each direction is scaled by the square root of one half. A
            // flat block of value 100 ends up with 800 in position 0 and zeros elsewhere; with a
            // quantiser of 3 that is stored as 267.
            rows[y * 8 + u] = s * (u == 0 ? static_cast<float>(M_SQRT1_2) : 1.0f) / 2;
        }
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            float s = 0;
            for (int y = 0; y < 8; ++y) s += rows[y * 8 + u] * cosines[y * 8 + v];
            s *= (v == 0 ? static_cast<float>(M_SQRT1_2) : 1.0f) / 2;
            out[v * 8 + u] = static_cast<int>(std::lround(s / quant[v * 8 + u]));
        }
    // The reordering needs a second buffer, because writing the zigzag order straight into `out`
    // would overwrite coefficients still to be read.
    int zig[64];
    for (int i = 0; i < 64; ++i) zig[i] = out[kZigzag[i]];
    std::copy(zig, zig + 64, out);
}

// Expects zigzag order, which gathers the high frequencies, mostly zero, at the end. previous_dc
// belongs to one colour component and is updated here, so blocks must be encoded in the order in
// which they are stored.
void encode_block(BitWriter& w, const int* coefficients, int& previous_dc) {
    const HuffmanTable& dc = dc_table();
    const HuffmanTable& ac = ac_table();
    const int diff = coefficients[0] - previous_dc;
    previous_dc = coefficients[0];
    const int dc_size = magnitude_bits(diff);
    w.put(dc.code[dc_size], dc.length[dc_size]);
    put_value(w, diff, dc_size);
    int run = 0;
    for (int i = 1; i < 64; ++i) {
        const int v = coefficients[i];
        if (v == 0) {
            ++run;
            continue;
        }
        // The run field holds at most 15, so longer runs are split. Twenty zeros before a 5 give
        // one 0xf0, then symbol 0x43 and the bits 101. This happens only when a nonzero value
        // follows; trailing zeros need no 0xf0.
        while (run >= 16) {
            w.put(ac.code[0xf0], ac.length[0xf0]);
            run -= 16;
        }
        // The AC table has no sizes above 10, and a larger one would look up a symbol without a
        // code.
        const int size = std::min(magnitude_bits(v), 10);
        const int symbol = (run << 4) | size;
        w.put(ac.code[symbol], ac.length[symbol]);
        put_value(w, v, size);
        run = 0;
    }
    // The end-of-block code stands for all remaining zeros. If the last coefficient is nonzero the
    // block is already complete, and the code would be taken as part of the next block.
    if (run > 0) w.put(ac.code[0x00], ac.length[0x00]);
}

// ---------------------------------------------------------------------------------------------
// PDF: one page per document page, drawn with filled rectangles and a line of text.

std::string pdf_number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// In PDF the lower-case operators set the fill colour and the upper-case ones the stroke colour.
// The mono threshold is the one used in draw, so a page turns black and white alike in both kinds
// of picture.
std::string pdf_color(const unsigned char* rgb, Tone tone, bool fill) {
    if (tone == Tone::COLOR)
        return pdf_number(rgb[0] / 255.0) + " " + pdf_number(rgb[1] / 255.0) + " " +
               pdf_number(rgb[2] / 255.0) + (fill ? " rg\n" : " RG\n");
    int g = gray_of(rgb);
    if (tone == Tone::MONO) g = g >= 160 ? 255 : 0;
    return pdf_number(g / 255.0) + (fill ? " g\n" : " G\n");
}

// Paints the same header and blocks as color_at, in points on an A4 page and without the stripes.
// Later shapes cover earlier ones, so the paper has to come first; the text keeps the ink colour
// set for the blocks.
std::string pdf_page_content(const std::string& name, int page, Tone tone) {
    const double width = 595, height = 842;
    const Look look = look_of(name, page);
    std::string s;
    s += pdf_color(look.paper, tone, true);
    s += "0 0 " + pdf_number(width) + " " + pdf_number(height) + " re f\n";
    s += pdf_color(look.accent, tone, true);
    s += "0 " + pdf_number(height * 7 / 8) + " " + pdf_number(width) + " " +
         pdf_number(height / 8) + " re f\n";
    s += pdf_color(look.ink, tone, true);
    const double cell = width / 10, pitch = cell + cell / 3;
    for (int i = 0; i < std::min(page, 24); ++i) {
        const double x = cell / 2 + (i % 6) * pitch;
        // PDF counts y from the bottom, so the header begins at 7/8 of the height and rows of
        // blocks go down by subtraction. A rectangle is given by its lower left corner, hence top
        // - cell below.
        const double top = height * 7 / 8 - cell / 2 - (i / 6) * pitch;
        s += pdf_number(x) + " " + pdf_number(top - cell) + " " + pdf_number(cell) + " " +
             pdf_number(cell) + " re f\n";
    }
    // The name in PDF text: printable ASCII as it is, other bytes as '?'.
    std::string text;
    for (unsigned char c : name) {
        // Parentheses delimit a PDF string and the backslash escapes, so each of them needs a
        // backslash. Non-ASCII text yields one '?' per byte, for example two for a two-byte UTF-8
        // letter.
        if (c == '(' || c == ')' || c == '\\') text += '\\';
        text += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    s += "BT /F1 18 Tf 40 60 Td (" + text + " - page " + std::to_string(page) + ") Tj ET\n";
    return s;
}

std::string encode_pdf(const std::string& name, int first, int last, Tone tone) {
    // The comment of four bytes above 127 marks the file as binary, so that transfer tools do not
    // treat it as text.
    std::string out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<size_t> offsets;  // of objects 1..n
    // Numbers each object by its position and records where it starts. References are written as
    // fixed numbers, so the order of the calls below is part of the format: 1 catalog, 2 page
    // list, 3 font, then page and content in turn.
    auto object = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const int pages = last - first + 1;
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    // Page i is object 4 + 2i and its content 5 + 2i; two pages are therefore objects 4 and 6,
    // with contents 5 and 7.
    for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i) {
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 "
               "3 0 R >> >> /Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
        const std::string content = pdf_page_content(name, first + i, tone);
        // The length covers only the content, whose last byte is a newline; that newline is also
        // what puts endstream on its own line.
        object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
               "endstream");
    }
    const size_t xref = out.size();
    // The count is one more than the number of objects because entry 0, the head of the free list,
    // is included.
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[24];
        // Every cross-reference entry must be exactly 20 bytes, as readers jump to entry n by
        // multiplication. The space before the newline is part of that width.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// ---------------------------------------------------------------------------------------------

void put_le16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
void put_le32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
void put_be32(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Covers only the raster formats; any other type gives an empty string, and callers send PDF types
// to encode_pdf before getting here.
std::string picture(const Raster& r, int type) {
    switch (type) {
        case 0: return encode_jpeg(r.width, r.height, r.channels, r.pixels.data());
        case 1: return encode_tiff(r.width, r.height, r.channels, r.pixels.data());
        case 5: return encode_png(r.width, r.height, r.channels, r.pixels.data());
        default: return std::string();
    }
}

}  // namespace

// Takes 1 or 3 channels and a size of at most 65535 each way. The headers are written first and
// must agree with the scan: its table numbers, component order and sampling are what a decoder
// uses to read the blocks.
std::string encode_jpeg(int width, int height, int channels, const unsigned char* pixels) {
    const int quality = 90;
    int quant[2][64];
    scaled_quant(kLumaQuant, quality, quant[0]);
    scaled_quant(kChromaQuant, quality, quant[1]);
    std::string out = "\xff\xd8";
    // JFIF marker: version 1.01, no density unit, aspect 1:1, no embedded thumbnail.
    out += "\xff\xe0";
    put_u16(out, 16);
    // The explicit length keeps the zero bytes, at which a plain C string would end. The 14 bytes
    // plus the length field make the 16 above.
    out += std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14);
    for (int t = 0; t < (channels == 3 ? 2 : 1); ++t) {
        out += "\xff\xdb";
        put_u16(out, 2 + 1 + 64);
        out += static_cast<char>(t);
        // The file stores quantisers in zigzag order, while transform divides in row order, so the
        // reordering belongs here and not in scaled_quant.
        for (int i = 0; i < 64; ++i) out += static_cast<char>(quant[t][kZigzag[i]]);
    }
    out += "\xff\xc0";
    put_u16(out, 8 + 3 * channels);
    out += '\x08';
    put_u16(out, height);
    put_u16(out, width);
    out += static_cast<char>(channels);
    for (int c = 0; c < channels; ++c) {
        out += static_cast<char>(c + 1);
        // One block horizontally and one vertically per component: every component has full
        // resolution, which is why the loop below writes one block of each in turn.
        out += '\x11';
        out += static_cast<char>(c == 0 ? 0 : 1);
    }
    put_huffman_segment(out, 0, 0, dc_table());
    put_huffman_segment(out, 1, 0, ac_table());
    // Chroma uses the same codes as luma but is pointed to table 1 in the scan header, so the
    // tables are stored again under that number.
    if (channels == 3) {
        put_huffman_segment(out, 0, 1, dc_table());
        put_huffman_segment(out, 1, 1, ac_table());
    }
    out += "\xff\xda";
    put_u16(out, 6 + 2 * channels);
    out += static_cast<char>(channels);
    for (int c = 0; c < channels; ++c) {
        out += static_cast<char>(c + 1);
        out += static_cast<char>(c == 0 ? 0x00 : 0x11);
    }
    out += std::string("\x00\x3f\x00", 3);

    BitWriter w(out);
    // DC values are coded as differences from the previous block of the same component, starting
    // at zero. There are no restart markers, so the chain runs through the whole image.
    int previous[3] = {0, 0, 0};
    for (int by = 0; by < height; by += 8) {
        for (int bx = 0; bx < width; bx += 8) {
            float blocks[3][64];
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    // Edges repeat their last row and column.
                    const int sx = std::min(bx + x, width - 1), sy = std::min(by + y, height - 1);
                    const unsigned char* p =
                        pixels + (static_cast<size_t>(sy) * width + sx) * channels;
                    if (channels == 1) {
                        blocks[0][y * 8 + x] = p[0] - 128.0f;
                    } else {
                        const float r = p[0], g = p[1], b = p[2];
                        // Luma is shifted by 128 to centre it on zero. The chroma formulas are
                        // already centred, since their usual offset of 128 and this shift cancel
                        // out.
                        blocks[0][y * 8 + x] = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
                        blocks[1][y * 8 + x] = -0.168736f * r - 0.331264f * g + 0.5f * b;
                        blocks[2][y * 8 + x] = 0.5f * r - 0.418688f * g - 0.081312f * b;
                    }
                }
            }
            for (int c = 0; c < channels; ++c) {
                int coefficients[64];
                transform(blocks[c], quant[c == 0 ? 0 : 1], coefficients);
                encode_block(w, coefficients, previous[c]);
            }
        }
    }
    // Must come before the end marker, or the last bits would be lost and the marker would not
    // start on a byte boundary.
    w.flush();
    out += "\xff\xd9";
    return out;
}

// PNG wants a filter byte before each row, so the pixels are copied into that form before
// compression. If compression fails, the result is empty.
std::string encode_png(int width, int height, int channels, const unsigned char* pixels) {
    const size_t row = static_cast<size_t>(width) * channels;
    std::string raw;
    raw.reserve((row + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        raw.append(reinterpret_cast<const char*>(pixels) + y * row, row);
    }
    // Starts as the upper bound for the buffer; compress2 replaces it with the real size, to which
    // the buffer is then cut.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packed_size,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  9) != Z_OK)
        return std::string();
    packed.resize(packed_size);

    std::string out = "\x89PNG\r\n\x1a\n";
    // The length counts the data alone, but the checksum covers the four type letters as well, so
    // those two are joined first.
    auto chunk = [&out](const char* type, const std::string& data) {
        put_be32(out, static_cast<uint32_t>(data.size()));
        const std::string body = std::string(type, 4) + data;
        out += body;
        put_be32(out, static_cast<uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                static_cast<uInt>(body.size()))));
    };
    std::string header;
    put_be32(header, static_cast<uint32_t>(width));
    put_be32(header, static_cast<uint32_t>(height));
    header += '\x08';                                  // bits per sample
    header += static_cast<char>(channels == 3 ? 2 : 0);  // RGB or gray
    header += std::string("\0\0\0", 3);                // deflate, adaptive filters, no interlace
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", std::string());
    return out;
}

// `height` is that of one page, and `pixels` holds all pages one after another. Each page gets its
// own directory, linked to the next. Offsets are 32 bits wide, so the file has to stay below 4
// GiB.
std::string encode_tiff(int width, int height, int channels, const unsigned char* pixels,
                        int pages) {
    const size_t page_bytes = static_cast<size_t>(width) * height * channels;
    std::string out = "II";
    put_le16(out, 42);
    put_le32(out, 8);  // the first directory follows the header
    for (int p = 0; p < pages; ++p) {
        // Directory, then its values that do not fit an entry, then the strip.
        const int entries = 12;
        const size_t directory = out.size();
        // All positions are worked out before anything is written, so the writes below must keep
        // this order and these sizes. The first directory is at 8 and takes 2 + 144 + 4 bytes:
        // values start at 158, resolutions at 166 and 174, the strip at 182.
        const size_t values = directory + 2 + 12 * entries + 4;
        const size_t bits_at = values;                 // three shorts for RGB
        const size_t xres_at = values + 8;             // two rationals
        const size_t yres_at = xres_at + 8;
        const size_t strip_at = yres_at + 8;
        const size_t next = strip_at + page_bytes;
        // Directories must begin at an even offset, so an odd end is rounded up. Zero on the last
        // page ends the chain.
        const size_t next_directory = p + 1 < pages ? next + (next & 1) : 0;
        put_le16(out, entries);
        auto entry = [&out](unsigned tag, unsigned type, uint32_t count, uint32_t value) {
            put_le16(out, tag);
            put_le16(out, type);
            put_le32(out, count);
            if (type == 3 && count == 1) {
                put_le16(out, value);
                put_le16(out, 0);
            } else {
                put_le32(out, value);
            }
        };
        // TIFF requires the entries of a directory in ascending tag order, and their number must
        // match `entries`, from which the offsets were computed.
        entry(256, 4, 1, static_cast<uint32_t>(width));
        entry(257, 4, 1, static_cast<uint32_t>(height));
        if (channels == 3)
            entry(258, 3, 3, static_cast<uint32_t>(bits_at));
        else
            entry(258, 3, 1, 8);
        entry(259, 3, 1, 1);                         // no compression
        entry(262, 3, 1, channels == 3 ? 2 : 1);     // RGB, or black is zero
        entry(273, 4, 1, static_cast<uint32_t>(strip_at));
        entry(277, 3, 1, static_cast<uint32_t>(channels));
        entry(278, 4, 1, static_cast<uint32_t>(height));
        entry(279, 4, 1, static_cast<uint32_t>(page_bytes));
        entry(282, 5, 1, static_cast<uint32_t>(xres_at));
        entry(283, 5, 1, static_cast<uint32_t>(yres_at));
        entry(296, 3, 1, 2);                         // inches
        put_le32(out, static_cast<uint32_t>(next_directory));
        // Three shorts and a filler make up the 8 bytes reserved at bits_at. They are written for
        // gray pages too, where no entry points to them, so that the offsets stay the same.
        for (int i = 0; i < 3; ++i) put_le16(out, 8);
        put_le16(out, 0);
        for (int i = 0; i < 2; ++i) {  // 100 dots per inch
            put_le32(out, 100);
            put_le32(out, 1);
        }
        out.append(reinterpret_cast<const char*>(pixels) + p * page_bytes, page_bytes);
        if (next_directory) out.resize(next_directory, '\0');
    }
    return out;
}

// Draws page 1 without looking at page_count, and is a JPEG whatever the document's picture type.
std::string thumbnail_of(const Document& d) {
    return picture(draw(d.name, 1, 1, tone_of_form(d.form), kThumbWidth, kThumbHeight), 0);
}

std::string preview_of(const Document& d, int page) {
    // Pages count from 1, so a document without pages has no preview and gives an empty string.
    if (page < 1 || page > d.page_count) return std::string();
    const Tone tone = tone_of_form(d.form);
    switch (d.picture_type) {
        case 2:
        case 3:
        case 4: return encode_pdf(d.name, page, page, tone);
        case 1:
        case 5: return picture(draw(d.name, page, page, tone, kPageWidth, kPageHeight), d.picture_type);
        // Type 0 and unknown types both end up as JPEG, so a valid page always has a picture
        // format.
        default: return picture(draw(d.name, page, page, tone, kPageWidth, kPageHeight), 0);
    }
}

// Page 0 stands for the whole document, cut to the first 100 pages; a single page beyond 100 can
// still be asked for. Bad pages and unknown file types give an empty string.
std::string job_file(const Document& d, int file_type, int color, int page) {
    if (page < 0 || page > d.page_count || d.page_count < 1) return std::string();
    const Tone tone = tone_of_selection(color, d.form);
    const int first = page == 0 ? 1 : page;
    const int last = page == 0 ? std::min(d.page_count, kMaxPagesInOneFile) : page;
    switch (file_type) {
        // JPEG has no pages, so they become one tall image: three pages give 200 x 840.
        case 0: return picture(draw(d.name, first, last, tone, kPageWidth, kPageHeight), 0);
        case 1: {
            const Raster r = draw(d.name, first, last, tone, kPageWidth, kPageHeight);
            // The raster is three or more pages tall when they are asked for, but the height
            // passed is that of one page; encode_tiff steps through the buffer page by page.
            return encode_tiff(kPageWidth, kPageHeight, r.channels, r.pixels.data(),
                               last - first + 1);
        }
        case 2: return encode_pdf(d.name, first, last, tone);
        default: return std::string();
    }
}

// Each byte depends only on the page and its absolute position, so a file can be produced in
// pieces of any size and they join up to the same content as one call.
void fill_large_job_file(int page, unsigned long long offset, unsigned char* out, size_t length) {
    const uint64_t seed = mix64(static_cast<uint64_t>(page) + 0x5eed);
    uint64_t word_index = offset / 8;
    uint64_t word = mix64(seed ^ word_index);
    // Words are used from the lowest byte up, and a start inside a word skips its first bytes:
    // offset 13 begins with byte 5 of word 1.
    unsigned byte = static_cast<unsigned>(offset % 8);
    for (size_t i = 0; i < length; ++i) {
        out[i] = static_cast<unsigned char>(word >> (8 * byte));
        if (++byte == 8) {
            byte = 0;
            word = mix64(seed ^ ++word_index);
        }
    }
}

std::string large_job_file(unsigned long long size, int page) {
    std::string out(static_cast<size_t>(size), '\0');
    // Builds the content from offset 0, so it equals what piecewise calls of fill_large_job_file
    // give for the page. The whole size is held in memory at once.
    if (size) fill_large_job_file(page, 0, reinterpret_cast<unsigned char*>(&out[0]), out.size());
    return out;
}

}  // namespace sim
}  // namespace corvane
