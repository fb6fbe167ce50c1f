// The simulator's pictures and stored-data jobs, driven with the generated client proxies: the
// bytes that arrive in each transfer form are the ones sim/pictures.h makes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "records/wire_texts.h"
#include "sim/pictures.h"
#include "sim/simulator.h"
#include "sim/wire_support.h"
#include "wire/generated.h"

namespace {

using corvane::sim::BinaryMode;
using corvane::sim::Document;
using corvane::sim::Fault;
using corvane::sim::Simulator;
using namespace corvane::detail;

// action() puts this in front of an operation's path to form the SOAP action that goes with each
// request.
const char kActionBase[] = "http://www.corvane.example/ws/qv-wsdl/";
// The password of user box 1 in the simulator's starting state. The fixture does not set it, so
// these tests depend on that starting state keeping this value.
const char kSalesPass[] = "1111";
const char kEstimate[] = "\xe8\xa6\x8b\xe7\xa9\x8d\xe6\x9b\xb8";  // a document of user box 1

// Missing data, a null pointer and a size of zero or less all give an empty string, so the result
// cannot tell an absent element from an empty one. Picture and File keep has_data for that. The
// bytes are copied, so they outlive the response and the next destroy() on the proxy.
std::string bytes_of(const xsd__base64Binary* data) {
    if (!data || !data->__ptr || data->__size <= 0) return std::string();
    return std::string(reinterpret_cast<const char*>(data->__ptr), static_cast<size_t>(data->__size));
}

// Byte strings compared without printing them: pictures are long and binary.
::testing::AssertionResult same_bytes(const std::string& expected, const std::string& got) {
    if (expected == got) return ::testing::AssertionSuccess();
    // If one string is a prefix of the other, the loop stops at the shorter length. Comparing "ab"
    // with "abc" reports a first difference at 2, just as "abx" with "abc" does, and the sizes in
    // the message tell the two apart.
    size_t at = 0;
    while (at < expected.size() && at < got.size() && expected[at] == got[at]) ++at;
    return ::testing::AssertionFailure() << "expected " << expected.size() << " bytes, got "
                                         << got.size() << ", first difference at " << at;
}

// ---- reading the pictures back: each check fails on a picture a decoder would refuse

uint32_t be32(const std::string& s, size_t at) {
    // PNG stores its numbers with the highest byte first, so 00 00 00 40 reads as 64. Each char
    // goes through uint8_t first, because a signed char of 0xff would otherwise widen to a
    // negative number and fill the upper bits. There is no bounds check: the caller makes sure
    // that four bytes follow.
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}
// The same for the little-endian order that a TIFF announces with "II": 40 00 00 00 reads as 64.
// The caller is again responsible for the range.
uint32_t le32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | (uint32_t(uint8_t(s[at + 1])) << 8) |
           (uint32_t(uint8_t(s[at + 2])) << 16) | (uint32_t(uint8_t(s[at + 3])) << 24);
}
unsigned le16(const std::string& s, size_t at) {
    return unsigned(uint8_t(s[at])) | (unsigned(uint8_t(s[at + 1])) << 8);
}

// What a reader found in a picture. ok stays false until a reader has passed its last check, and
// why holds the reason for a refusal. read_pdf fills in only pages, so width, height and channels
// stay 0 for a PDF.
struct Shape {
    bool ok = false;
    int width = 0, height = 0, channels = 0, pages = 0;
    std::string why;
};

// JPEG: the marker segments up to the scan, its frame, and the entropy-coded data up to EOI
// with no marker inside but stuffed bytes.
Shape read_jpeg(const std::string& s) {
    Shape shape;
    if (s.size() < 4 || s.compare(0, 2, "\xff\xd8") || s.compare(s.size() - 2, 2, "\xff\xd9")) {
        shape.why = "no SOI/EOI";
        return shape;
    }
    size_t at = 2;
    bool frame = false, huffman = false, quant = false;
    while (at + 4 <= s.size()) {
        if (uint8_t(s[at]) != 0xff) {
            shape.why = "not a marker at " + std::to_string(at);
            return shape;
        }
        const uint8_t marker = uint8_t(s[at + 1]);
        // The segment length counts its own two bytes but not the two marker bytes, so the next
        // marker is at + 2 + length. The first segment starts at 2, so with a length of 16 the
        // next one is at 20.
        const size_t length = (size_t(uint8_t(s[at + 2])) << 8) | uint8_t(s[at + 3]);
        // 0xc0 is the baseline frame. Its height is at offset 5 and its width at 7, after the
        // marker, the length and the precision byte. A progressive file has another frame marker,
        // so it would leave frame false and be refused at the scan.
        if (marker == 0xc0) {
            frame = true;
            shape.height = (uint8_t(s[at + 5]) << 8) | uint8_t(s[at + 6]);
            shape.width = (uint8_t(s[at + 7]) << 8) | uint8_t(s[at + 8]);
            shape.channels = uint8_t(s[at + 9]);
        }
        if (marker == 0xc4) huffman = true;
        if (marker == 0xdb) quant = true;
        if (marker == 0xda) {
            // The entropy-coded data starts right after the scan header. The bound keeps the
            // closing EOI out of the check: the last i looked at is size - 3. Inside the data a
            // 0xff must be followed by a zero byte, so restart markers are refused too.
            for (size_t i = at + 2 + length; i + 2 < s.size(); ++i)
                if (uint8_t(s[i]) == 0xff && s[i + 1] != '\0') {
                    shape.why = "marker inside the scan";
                    return shape;
                }
            // The frame and both kinds of table must have been seen before the scan, because a
            // decoder needs them by then. Tables placed after the scan would not count.
            shape.ok = frame && huffman && quant;
            shape.pages = 1;
            if (!shape.ok) shape.why = "missing tables or frame";
            return shape;
        }
        at += 2 + length;
    }
    shape.why = "no scan";
    return shape;
}

// PNG: every chunk's CRC, and IDAT that inflates to exactly the rows of IHDR.
Shape read_png(const std::string& s) {
    Shape shape;
    if (s.compare(0, 8, "\x89PNG\r\n\x1a\n")) {
        shape.why = "no signature";
        return shape;
    }
    std::string idat;
    size_t at = 8;
    bool end = false;
    while (at + 12 <= s.size()) {
        const uint32_t length = be32(s, at);
        const std::string type = s.substr(at + 4, 4);
        // A chunk is its length, type, data and CRC, 12 bytes plus the data. One that runs past
        // the end stops the walk with end still false, so a cut file is refused by the check after
        // the loop.
        if (at + 12 + length > s.size()) break;
        const uint32_t crc = be32(s, at + 8 + length);
        // The CRC covers the type and the data but not the length field, so it starts at at + 4
        // and spans length + 4 bytes.
        if (crc != crc32(0, reinterpret_cast<const Bytef*>(s.data() + at + 4), length + 4)) {
            shape.why = "bad CRC of " + type;
            return shape;
        }
        if (type == "IHDR") {
            shape.width = int(be32(s, at + 8));
            shape.height = int(be32(s, at + 12));
            // The colour type sits nine bytes into the header data, at at + 17. Type 2 is RGB and
            // type 0 is gray. Any other type leaves channels at 0, and then ok ends up false.
            shape.channels = s[at + 17] == 2 ? 3 : s[at + 17] == 0 ? 1 : 0;
        }
        // The IDAT chunks together hold one zlib stream, so they must be joined in file order
        // before inflating; a single chunk need not inflate on its own.
        if (type == "IDAT") idat += s.substr(at + 8, length);
        if (type == "IEND") end = true;
        at += 12 + length;
    }
    // Each row starts with a filter byte, and samples are taken as 8 bits. A 200 by 280 colour
    // page gives (200 * 3 + 1) * 280 = 168280 bytes. The 16 spare bytes in the buffer let a stream
    // that is slightly too long inflate and then be caught by the size comparison.
    const size_t expected = size_t(shape.width * shape.channels + 1) * shape.height;
    std::string raw(expected + 16, '\0');
    uLongf raw_size = uLongf(raw.size());
    if (!end || uncompress(reinterpret_cast<Bytef*>(&raw[0]), &raw_size,
                           reinterpret_cast<const Bytef*>(idat.data()), uLong(idat.size())) != Z_OK ||
        raw_size != expected) {
        shape.why = "IDAT does not inflate to the image";
        return shape;
    }
    shape.ok = shape.channels > 0;
    shape.pages = 1;
    return shape;
}

// TIFF: each directory's size, samples and strip inside the file.
Shape read_tiff(const std::string& s) {
    Shape shape;
    // The length 4 is needed because the header contains a zero byte. Built from the literal
    // alone, the string would stop after "II*" and would not equal the four bytes of the file.
    if (s.compare(0, 4, std::string("II*\0", 4))) {
        shape.why = "no header";
        return shape;
    }
    // The directories form a linked list, one per page: the header points to the first, each ends
    // with the offset of the next, and 0 ends the list. The loop's step counts the page, while the
    // body moves ifd on.
    for (uint32_t ifd = le32(s, 4); ifd != 0; ++shape.pages) {
        if (ifd + 2 > s.size() || (ifd & 1)) {
            shape.why = "directory outside the file or odd";
            return shape;
        }
        const unsigned count = le16(s, ifd);
        uint32_t strip = 0, strip_bytes = 0, spp = 1;
        for (unsigned i = 0; i < count; ++i) {
            // After the two-byte entry count, each entry takes 12 bytes: tag, type, count and
            // value. Entry 2 of a directory at 8 is therefore at 8 + 2 + 24 = 34.
            const size_t e = ifd + 2 + 12 * i;
            const unsigned tag = le16(s, e), type = le16(s, e + 2);
            // Type 3 is a 16-bit number stored in the first two bytes of the value field; the
            // other types are read as 32 bits. The tags used below are width, height, compression,
            // strip offset, samples per pixel and strip byte count.
            const uint32_t value = type == 3 ? le16(s, e + 8) : le32(s, e + 8);
            if (tag == 256) shape.width = int(value);
            if (tag == 257) shape.height = int(value);
            if (tag == 259 && value != 1) shape.why = "compressed";
            if (tag == 273) strip = value;
            if (tag == 277) spp = value;
            if (tag == 279) strip_bytes = value;
        }
        shape.channels = int(spp);
        // The pixels are expected in one uncompressed strip of 8-bit samples, so a 200 by 280 page
        // in colour needs 200 * 280 * 3 = 168000 bytes. A page split into several strips would not
        // pass this check. Width, height and channels in the result are those of the last
        // directory.
        if (strip + strip_bytes > s.size() ||
            strip_bytes != uint32_t(shape.width * shape.height) * spp) {
            shape.why = "strip outside the file or of the wrong size";
            return shape;
        }
        ifd = le32(s, ifd + 2 + 12 * count);
    }
    shape.ok = shape.why.empty() && shape.pages > 0;
    return shape;
}

// PDF: every xref offset lands on its object, startxref on the xref; pages counted.
Shape read_pdf(const std::string& s) {
    Shape shape;
    // The search runs from the end because a PDF reader uses the last startxref in the file. The +
    // 10 below skips the word and its newline.
    const size_t startxref = s.rfind("startxref\n");
    if (s.compare(0, 5, "%PDF-") || startxref == std::string::npos) {
        shape.why = "no header or startxref";
        return shape;
    }
    const size_t xref = std::stoul(s.substr(startxref + 10));
    if (s.compare(xref, 5, "xref\n")) {
        shape.why = "startxref misses the xref";
        return shape;
    }
    // The line after "xref" holds the first object number and the entry count, for example "0 8".
    // The count follows the space. It includes entry 0, the head of the free list, which is why
    // the loop starts at 1 and checks seven objects in this example.
    const size_t count_at = s.find(' ', xref + 5);
    const int objects = std::stoi(s.substr(count_at + 1));
    const size_t entries = s.find('\n', count_at) + 1;  // 20 bytes each
    for (int i = 1; i < objects; ++i) {
        const size_t offset = std::stoul(s.substr(entries + 20 * i, 10));
        // The text " 0 obj" has six characters, so for object 12 the eight characters "12 0 obj"
        // must stand exactly at the offset read from the first ten digits of the entry.
        if (s.compare(offset, std::to_string(i).size() + 6, std::to_string(i) + " 0 obj")) {
            shape.why = "xref entry " + std::to_string(i) + " misses its object";
            return shape;
        }
    }
    // The space at the end of the search text keeps "/Type /Pages", the page tree node, from being
    // counted as a page.
    for (size_t at = s.find("/Type /Page "); at != std::string::npos; at = s.find("/Type /Page ", at + 1))
        ++shape.pages;
    shape.ok = shape.pages > 0;
    return shape;
}

// In the tests below, form 1 is a colour document, 2 black and white and 3 gray. picture_type
// selects the format of the preview: 0 JPEG, 1 TIFF, 2 PDF and 5 PNG.
Document document(const std::string& name, int pages, int form = 1, int picture_type = 0) {
    Document d;
    d.name = name;
    d.page_count = pages;
    d.form = form;
    d.picture_type = picture_type;
    d.data_size = 1234;
    return d;
}

// ---- the pictures themselves

TEST(SimPictures, EachKindReadsBackWithItsSizeAndTone) {
    struct Case {
        const char* label;
        std::string bytes;
        Shape (*read)(const std::string&);
        int width, height, channels, pages;
    };
    const Document color = document("Plan", 3, 1);
    const Document gray = document("Plan", 3, 3);
    const Document mono = document("Plan", 3, 2);
    // The arguments of job_file are the document, the file type (0 JPEG, 1 TIFF, 2 PDF), the
    // colour choice and the page, with page 0 for the whole document. Colour 0 gives three
    // channels even for a mono document, while 3 follows the document. A JPEG cannot hold several
    // pages, so they are stacked: 3 * 280 = 840 rows, or 100 * 280 = 28000 for the huge document.
    const Case cases[] = {
        {"thumbnail in colour", corvane::sim::thumbnail_of(color), read_jpeg, 64, 88, 3, 1},
        {"thumbnail of a gray document", corvane::sim::thumbnail_of(gray), read_jpeg, 64, 88, 1, 1},
        {"JPEG preview", corvane::sim::preview_of(color, 2), read_jpeg, 200, 280, 3, 1},
        {"TIFF preview", corvane::sim::preview_of(document("Plan", 3, 1, 1), 2), read_tiff, 200, 280, 3, 1},
        {"PNG preview", corvane::sim::preview_of(document("Plan", 3, 1, 5), 3), read_png, 200, 280, 3, 1},
        {"PNG preview, black and white", corvane::sim::preview_of(document("Plan", 3, 2, 5), 1), read_png, 200, 280, 1, 1},
        {"PDF preview", corvane::sim::preview_of(document("Plan", 3, 1, 2), 1), read_pdf, 0, 0, 0, 1},
        {"JPEG job page", corvane::sim::job_file(mono, 0, 0, 2), read_jpeg, 200, 280, 3, 1},
        {"JPEG job page, grayscale", corvane::sim::job_file(color, 0, 1, 2), read_jpeg, 200, 280, 1, 1},
        {"JPEG job, whole document", corvane::sim::job_file(color, 0, 0, 0), read_jpeg, 200, 840, 3, 1},
        {"TIFF job, whole document", corvane::sim::job_file(color, 1, 0, 0), read_tiff, 200, 280, 3, 3},
        {"TIFF job page, auto of a mono document", corvane::sim::job_file(mono, 1, 3, 1), read_tiff, 200, 280, 1, 1},
        {"PDF job, whole document", corvane::sim::job_file(color, 2, 0, 0), read_pdf, 0, 0, 0, 3},
        {"PDF job page", corvane::sim::job_file(color, 2, 2, 3), read_pdf, 0, 0, 0, 1},
        // A document that claims a million pages: one file holds its first hundred.
        {"JPEG job of a huge document", corvane::sim::job_file(document("Long", 1000000, 1), 0, 1, 0),
         read_jpeg, 200, 28000, 1, 1},
        {"PDF job of a huge document", corvane::sim::job_file(document("Long", 1000000, 1), 2, 0, 0),
         read_pdf, 0, 0, 0, 100},
        {"its last page on its own", corvane::sim::job_file(document("Long", 1000000, 1), 0, 0, 1000000),
         read_jpeg, 200, 280, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Shape shape = c.read(c.bytes);
        ASSERT_TRUE(shape.ok) << shape.why;
        EXPECT_EQ(c.pages, shape.pages);
        // A width of 0 marks the PDF cases, where only the page count is compared because read_pdf
        // does not measure the page.
        if (c.width) {
            EXPECT_EQ(c.width, shape.width);
            EXPECT_EQ(c.height, shape.height);
            EXPECT_EQ(c.channels, shape.channels);
        }
    }
}

TEST(SimPictures, SameInputsSameBytesAndEveryPageAndTreatmentDiffers) {
    const Document d = document("Quarterly report", 3, 1);
    EXPECT_TRUE(same_bytes(corvane::sim::preview_of(d, 2), corvane::sim::preview_of(d, 2)));
    EXPECT_TRUE(same_bytes(corvane::sim::job_file(d, 2, 0, 0), corvane::sim::job_file(d, 2, 0, 0)));
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        EXPECT_NE(corvane::sim::job_file(d, type, 0, 1), corvane::sim::job_file(d, type, 0, 2));
        EXPECT_NE(corvane::sim::job_file(d, type, 0, 2), corvane::sim::job_file(d, type, 0, 3));
        EXPECT_NE(corvane::sim::job_file(d, type, 0, 1), corvane::sim::job_file(d, type, 1, 1));
        EXPECT_NE(corvane::sim::job_file(d, type, 1, 1), corvane::sim::job_file(d, type, 2, 1));
    }
    // The two documents differ in nothing but their name, so the name must affect the picture. The
    // wire tests rely on this to notice when one document's picture arrives in place of another's.
    EXPECT_NE(corvane::sim::thumbnail_of(d), corvane::sim::thumbnail_of(document("Site plan", 3, 1)));
    // Outside the document or its types: nothing.
    EXPECT_EQ("", corvane::sim::preview_of(d, 0));
    // Page 0 is outside the range for a preview, although job_file takes it as the whole document.
    // With three pages, 4 is the first page past the end for both functions.
    EXPECT_EQ("", corvane::sim::preview_of(d, 4));
    EXPECT_EQ("", corvane::sim::job_file(d, 3, 0, 1));
    EXPECT_EQ("", corvane::sim::job_file(d, 0, 0, 4));
}

TEST(SimPictures, LargeFileRangesMatchTheWhole) {
    const std::string whole = corvane::sim::large_job_file(1000, 3);
    ASSERT_EQ(1000u, whole.size());
    // A part filled from an offset must equal the tail of the whole file, so a file can be sent in
    // pieces. Offsets 7 and 8 lie on either side of an eight-byte boundary, and 333 = 41 * 8 + 5
    // starts in the middle of a group.
    for (size_t offset : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(333)}) {
        std::string part(1000 - offset, '\0');
        corvane::sim::fill_large_job_file(3, offset, reinterpret_cast<unsigned char*>(&part[0]),
                                          part.size());
        EXPECT_TRUE(same_bytes(whole.substr(offset), part)) << offset;
    }
    EXPECT_NE(whole, corvane::sim::large_job_file(1000, 4));
}

// ---- over the wire

// The generated proxies as the library sets them up, with a chosen input mode.
class Clients {
public:
    // The input mode affects only how answers are read; requests go out in the same form whatever
    // it is. It is given to the proxies when they are built, so a test that needs another mode
    // makes another Clients.
    explicit Clients(soap_mode input_mode = 0)
        : table_("http://www.corvane.example"),
          box_(SOAP_C_UTFSTRING | input_mode, SOAP_C_UTFSTRING),
          stored_(SOAP_C_UTFSTRING | input_mode, SOAP_C_UTFSTRING) {
        for (struct soap* soap : {box_.soap, stored_.soap}) {
            soap_set_namespaces(soap, table_.table());
            soap->recv_timeout = 20;
            soap->send_timeout = 20;
            soap->connect_timeout = 20;
            soap->socket_flags = MSG_NOSIGNAL;
            // record_recv is a plain function that gets only the soap context, so it finds its
            // Clients through this pointer. That fixes the object's address, which is why copying
            // is deleted.
            soap->user = this;
            // gSOAP's own receive function must be saved before it is replaced, or record_recv
            // would end up calling itself. One member is enough for both contexts because each was
            // just created and still has the default function.
            stack_recv_ = soap->frecv;
            soap->frecv = record_recv;
        }
    }
    Clients(const Clients&) = delete;
    Clients& operator=(const Clients&) = delete;

    /// Every byte both clients received since the last clear.
    std::string& received() { return received_; }

    // Must be called before the first operation. It is separate from the constructor because a
    // fixture builds its clients as members, before the simulator has started and has a port.
    void at(int port) {
        box_endpoint_ = "http://127.0.0.1:" + std::to_string(port) + "/ws/qv-wsdl/setting/box_information";
        stored_endpoint_ =
            "http://127.0.0.1:" + std::to_string(port) + "/ws/qv-wsdl/job/stored_data_operation";
    }

    // data_size is the number written in the answer, not the count of bytes that arrived. For a
    // thumbnail it is the size of the stored document, so it normally differs from bytes.size().
    struct Picture {
        std::string name;
        std::string file_type;
        int data_size = -1;
        bool has_data = false;
        std::string bytes;
    };
    // error is gSOAP's return code for the call and result the device's own answer. A refusal by
    // the device therefore has error SOAP_OK and an error text in result. After a failed call,
    // result is empty and there are no pictures; "(none)" means that an answer came without a
    // result element.
    struct Pictures {
        int error = -1;
        std::string result;
        std::vector<Picture> pictures;
    };

    Pictures thumbnails(int type, int number, const char* password) {
        _qvboxinfo__get_USCOREdocument_USCOREthumbnailRequest request;
        _qvboxinfo__get_USCOREdocument_USCOREthumbnailResponse response;
        std::string type_text = wire_text_of_code(BOX_TYPE_TEXTS, type), pass = password ? password : "";
        request.identification_USCOREinformation.type = &type_text;
        request.identification_USCOREinformation.number = number;
        request.identification_USCOREinformation.password = password ? &pass : nullptr;
        // This frees what the previous answer left in the proxy's context. It comes before the
        // call, not after it, because the response still points into that memory while read()
        // copies it out. Results returned earlier are complete copies and stay valid.
        box_.destroy();
        Pictures out;
        out.error = box_.get_USCOREdocument_USCOREthumbnail(
            box_endpoint_.c_str(), action("setting/box_information/get_document_thumbnail").c_str(),
            &request, response);
        if (out.error == SOAP_OK) read(response.result, response.thumbnail_USCOREdata, out);
        return out;
    }

    Pictures polling_thumbnails() {
        _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailRequest request;
        _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREthumbnailResponse response;
        box_.destroy();
        Pictures out;
        out.error = box_.get_USCOREpollingbox_USCOREdocument_USCOREthumbnail(
            box_endpoint_.c_str(),
            action("setting/box_information/get_pollingbox_document_thumbnail").c_str(), &request,
            response);
        if (out.error == SOAP_OK) read(response.result, response.thumbnail_USCOREdata, out);
        return out;
    }

    // The preview of a user box document, or with type -1 of a polling box document.
    Pictures preview(int type, int number, const char* password, const std::string& name, int page) {
        box_.destroy();
        Pictures out;
        // A preview answer has at most one entry. Putting it in a vector lets read() serve
        // previews as well as thumbnails, and an answer without an entry becomes an empty list.
        std::vector<qvboxinfo__BINARY_USCOREDOCUMENT_USCOREENTRY> entries;
        // The polling request has no box identification, so number and password are ignored on
        // this path.
        if (type < 0) {
            _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewRequest request;
            _qvboxinfo__get_USCOREpollingbox_USCOREdocument_USCOREpreviewResponse response;
            request.document_USCOREname = name;
            request.page_USCOREnumber = page;
            out.error = box_.get_USCOREpollingbox_USCOREdocument_USCOREpreview(
                box_endpoint_.c_str(),
                action("setting/box_information/get_pollingbox_document_preview").c_str(),
                &request, response);
            if (response.preview_USCOREdata) entries.push_back(*response.preview_USCOREdata);
            if (out.error == SOAP_OK) read(response.result, entries, out);
            return out;
        }
        _qvboxinfo__get_USCOREdocument_USCOREpreviewRequest request;
        _qvboxinfo__get_USCOREdocument_USCOREpreviewResponse response;
        std::string type_text = wire_text_of_code(BOX_TYPE_TEXTS, type), pass = password ? password : "";
        request.identification_USCOREinformation.type = &type_text;
        request.identification_USCOREinformation.number = number;
        request.identification_USCOREinformation.password = password ? &pass : nullptr;
        request.document_USCOREname = name;
        request.page_USCOREnumber = page;
        out.error = box_.get_USCOREdocument_USCOREpreview(
            box_endpoint_.c_str(), action("setting/box_information/get_document_preview").c_str(),
            &request, response);
        if (response.preview_USCOREdata) entries.push_back(*response.preview_USCOREdata);
        if (out.error == SOAP_OK) read(response.result, entries, out);
        return out;
    }

    // operation stays -1 when the call fails or when the answer has no id, so a result of
    // "SUCCESS" alone does not prove that there is a job to start.
    struct Prepared {
        int error = -1;
        std::string result;
        int operation = -1;
    };
    // Box type, file type, colour and separation as their texts.
    Prepared prepare(const std::string& box_type, int number, const char* password,
                     const std::string& file_name, const std::string& file_type,
                     const std::string& color, const std::string& separation) {
        _qvsavedata__prepare_USCOREdownloading_USCOREdataRequest request;
        _qvsavedata__prepare_USCOREdownloading_USCOREdataResponse response;
        // The request takes pointers to changeable strings, so the constant arguments are copied
        // into locals that live until the call returns. The texts go out unchecked, which lets a
        // test send values such as "SEPIA" or the decimal code "2".
        std::string type_text = box_type, pass = password ? password : "", kind = file_type,
                    tone = color, split = separation;
        qvsavedata__FILE_USCOREINDICATOR_USCOREENTRY indicator;
        indicator.path = nullptr;
        indicator.box_USCOREnumber = &number;
        request.identification_USCOREinformation.type = &type_text;
        // A negative number leaves the indicator out instead of sending a negative box number. The
        // polling box is addressed this way, while a user box without an indicator is refused.
        request.identification_USCOREinformation.indicator = number >= 0 ? &indicator : nullptr;
        request.identification_USCOREinformation.password = password ? &pass : nullptr;
        request.file_USCOREname = file_name;
        request.type = &kind;
        request.color_USCOREselection = &tone;
        request.file_USCOREseparation = &split;
        stored_.destroy();
        Prepared out;
        out.error = stored_.prepare_USCOREdownloading_USCOREdata(
            stored_endpoint_.c_str(),
            action("job/stored_data_operation/prepare_downloading_data").c_str(), &request, response);
        if (out.error == SOAP_OK) {
            out.result = response.result ? *response.result : "(none)";
            if (response.operation_USCOREid) out.operation = *response.operation_USCOREid;
        }
        return out;
    }

    // has_entry and has_data are separate because an answer can lack the whole data element, as
    // while a job is being prepared, or have the element without its bytes. Here data_size is the
    // size of the file itself, unlike in Picture.
    struct File {
        int error = -1;
        std::string result;
        bool has_entry = false;
        bool has_data = false;
        int data_size = -1;
        std::string file_name;
        std::string file_type;
        std::string bytes;
    };
    File start(int operation) {
        _qvsavedata__start_USCOREdownloading_USCOREdataRequest request;
        _qvsavedata__start_USCOREdownloading_USCOREdataResponse response;
        // Only the operation id is sent. The simulator remembers which file comes next, so
        // repeated calls with one id walk through the files of the job, and the order of the calls
        // decides which page arrives.
        request.operation_USCOREid = operation;
        stored_.destroy();
        File out;
        out.error = stored_.start_USCOREdownloading_USCOREdata(
            stored_endpoint_.c_str(),
            action("job/stored_data_operation/start_downloading_data").c_str(), &request, response);
        if (out.error != SOAP_OK) return out;
        out.result = response.result ? *response.result : "(none)";
        if (response.data) {
            out.has_entry = true;
            out.has_data = response.data->binary_USCOREdata != nullptr;
            out.data_size = response.data->data_USCOREsize;
            out.file_name = response.data->file_USCOREname;
            out.file_type = response.data->file_USCOREtype ? *response.data->file_USCOREtype : "";
            out.bytes = bytes_of(response.data->binary_USCOREdata);
        }
        return out;
    }

    std::string cancel(int operation, int* error = nullptr) {
        _qvsavedata__cancel_USCOREdownloading_USCOREdataRequest request;
        _qvsavedata__cancel_USCOREdownloading_USCOREdataResponse response;
        request.operation_USCOREid = operation;
        stored_.destroy();
        const int rc = stored_.cancel_USCOREdownloading_USCOREdata(
            stored_endpoint_.c_str(),
            action("job/stored_data_operation/cancel_downloading_data").c_str(), &request, response);
        if (error) *error = rc;
        // "(failed)" stands for a failed call as well as for an answer without a result. A test
        // that has to tell the two apart passes error and looks at the gSOAP code.
        return rc == SOAP_OK && response.result ? *response.result : "(failed)";
    }

    // The document changes, as the library sends them; each gives the answer's result.
    std::string rename(int number, const char* password, const std::string& now,
                       const std::string& to) {
        _qvboxinfo__update_USCOREdocument_USCOREinformationRequest request;
        _qvboxinfo__update_USCOREdocument_USCOREinformationResponse response;
        std::string type_text = "USER", pass = password ? password : "";
        request.identification_USCOREinformation.type = &type_text;
        request.identification_USCOREinformation.number = number;
        request.identification_USCOREinformation.password = password ? &pass : nullptr;
        // The request takes a list of changes, but this helper sends one at a time. The member is
        // new_ because new is a C++ keyword.
        qvboxinfo__BOX_USCOREDOCUMENT_USCOREUPDATE_USCOREINFORMATION_USCOREENTRY change;
        change.now = now;
        change.new_ = to;
        request.document_USCOREupdate_USCOREinformation.push_back(change);
        box_.destroy();
        const int rc = box_.update_USCOREdocument_USCOREinformation(
            box_endpoint_.c_str(), action("setting/box_information/update_document_information").c_str(),
            &request, response);
        return rc == SOAP_OK && response.result ? *response.result : "(failed)";
    }

    std::string move(int from, const char* from_password, const std::string& name, int to,
                     const char* to_password, const std::string& new_name) {
        _qvboxinfo__move_USCOREdocumentRequest request;
        _qvboxinfo__move_USCOREdocumentResponse response;
        // The box type is the same for source and target, so one string serves both pointers. The
        // passwords are separate, and each is left out when its argument is null. Overwriting is
        // sent as "OFF" in each request.
        std::string type_text = "USER", pass = from_password ? from_password : "", off = "OFF",
                    target_pass = to_password ? to_password : "";
        // Two indicators are needed because each points to its own box number, here the parameters
        // from and to, which live until the call returns.
        qvboxinfo__BOX_USCOREINDICATOR_USCOREENTRY source_box, target_box;
        source_box.path = nullptr;
        source_box.box_USCOREnumber = &from;
        target_box.path = nullptr;
        target_box.box_USCOREnumber = &to;
        request.source.box_USCOREtype = &type_text;
        request.source.document_USCOREname = name;
        request.source.box_USCOREindicator = &source_box;
        request.source.box_USCOREpassword = from_password ? &pass : nullptr;
        request.target.box_USCOREtype = &type_text;
        request.target.document_USCOREname = new_name;
        request.target.box_USCOREindicator = &target_box;
        request.target.box_USCOREpassword = to_password ? &target_pass : nullptr;
        request.over_USCOREwrite = &off;
        box_.destroy();
        const int rc = box_.move_USCOREdocument(
            box_endpoint_.c_str(), action("setting/box_information/move_document").c_str(), &request,
            response);
        return rc == SOAP_OK && response.result ? *response.result : "(failed)";
    }

    std::string remove(int number, const char* password, const std::string& name) {
        _qvboxinfo__delete_USCOREdocumentRequest request;
        _qvboxinfo__delete_USCOREdocumentResponse response;
        std::string type_text = "USER", pass = password ? password : "";
        request.identification_USCOREinformation.type = &type_text;
        request.identification_USCOREinformation.number = number;
        request.identification_USCOREinformation.password = password ? &pass : nullptr;
        request.name.push_back(name);
        box_.destroy();
        const int rc = box_.delete_USCOREdocument(
            box_endpoint_.c_str(), action("setting/box_information/delete_document").c_str(),
            &request, response);
        return rc == SOAP_OK && response.result ? *response.result : "(failed)";
    }

private:
    static std::string action(const std::string& tail) { return kActionBase + tail; }

    static void read(const std::string* result,
                     const std::vector<qvboxinfo__BINARY_USCOREDOCUMENT_USCOREENTRY>& entries,
                     Pictures& out) {
        // Everything is copied into strings and plain values here, so the result no longer depends
        // on the proxy's memory. An entry without binary data is still added, with has_data false,
        // so that a test can see its name.
        out.result = result ? *result : "(none)";
        for (const auto& e : entries) {
            Picture p;
            p.name = e.document_USCOREname;
            p.file_type = e.file_USCOREtype ? *e.file_USCOREtype : "";
            p.data_size = e.data_USCOREsize;
            p.has_data = e.binary_USCOREdata != nullptr;
            p.bytes = bytes_of(e.binary_USCOREdata);
            out.pictures.push_back(p);
        }
    }

    static size_t record_recv(struct soap* soap, char* buf, size_t len) {
        auto* self = static_cast<Clients*>(soap->user);
        // The saved function does the real work, and the bytes are recorded exactly as gSOAP sees
        // them, HTTP headers included. At the end of the connection or on an error n is 0 and
        // nothing is added. The record grows until a test clears it.
        const size_t n = self->stack_recv_(soap, buf, len);
        self->received_.append(buf, n);
        return n;
    }

    std::string received_;
    size_t (*stack_recv_)(struct soap*, char*, size_t) = nullptr;
    // Declared before the proxies, so it is destroyed after them: their contexts hold the pointer
    // given to soap_set_namespaces.
    corvane::sim::NamespaceTable table_;
    BoxInformationProxy box_;
    StoredDataOperationProxy stored_;
    std::string box_endpoint_;
    std::string stored_endpoint_;
};

class SimPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Simulator::Options options;
        options.https_port = -1;
        ASSERT_TRUE(sim_.start(options));
        clients_.at(sim_.http_port());
    }

    void set_mode(BinaryMode mode) {
        // Taken for this one assignment only, so the lock is free again when the next request is
        // answered. The mode stays in force for the answers that follow until it is set again.
        std::lock_guard<std::mutex> lock(sim_.state().mutex);
        sim_.state().binary_mode = mode;
    }

    // A copy of a document of the state, found by name in a box (or, type -1, the polling box).
    Document stored(int type, int number, const std::string& name) {
        // The copy is made under the lock and the lock ends on return, so a test can compute the
        // expected picture without holding up the simulator. The box itself must exist, because
        // documents_of gives null for an unknown one.
        std::lock_guard<std::mutex> lock(sim_.state().mutex);
        const std::vector<Document>* list =
            type < 0 ? &sim_.state().polling_documents : sim_.state().documents_of(type, number);
        for (const Document& d : *list)
            if (d.name == name) return d;
        // ASSERT macros cannot be used in a function that returns a value. The failure is recorded
        // here, and an empty document is returned so that the test can go on to its own
        // comparison.
        ADD_FAILURE() << "no document " << name;
        return Document();
    }

    // The simulator is declared first, so the clients are destroyed and their connections closed
    // before it goes away.
    Simulator sim_;
    Clients clients_;
};

// Every transfer form, read by the proxy in each input mode: the bytes arrive whole, or (SOAP
// with attachments read without the MTOM input mode) gSOAP reads the answer and leaves every
// picture empty, which is why a client must read attachments with SOAP_ENC_MTOM.
struct FormCase {
    const char* label;
    BinaryMode mode;
    soap_mode input;
    bool readable;  // false: gSOAP reads the answer but finds no bytes in the element
};

class SimTransferFormTest : public SimPicturesTest, public ::testing::WithParamInterface<FormCase> {
protected:
    void SetUp() override {
        // The base must run first because it starts the simulator, and the port is known only
        // after that. A second Clients is made here because the base fixture's own one was built
        // with the default input mode.
        SimPicturesTest::SetUp();
        form_clients_ = std::make_unique<Clients>(GetParam().input);
        form_clients_->at(sim_.http_port());
        set_mode(GetParam().mode);
    }
    std::unique_ptr<Clients> form_clients_;
};

TEST_P(SimTransferFormTest, ThumbnailsPreviewsAndJobFilesArriveByteExact) {
    Clients& c = *form_clients_;
    // The unreadable forms do not show up as an error: the call succeeds, the result is "SUCCESS"
    // and all three entries arrive. Only the empty bytes give it away, so a client cannot rely on
    // the return code to notice a wrong input mode.
    if (!GetParam().readable) {
        const Clients::Pictures thumbs = c.thumbnails(0, 1, kSalesPass);
        ASSERT_EQ(SOAP_OK, thumbs.error);
        EXPECT_EQ("SUCCESS", thumbs.result);
        ASSERT_EQ(3u, thumbs.pictures.size());
        for (const Clients::Picture& p : thumbs.pictures) EXPECT_EQ("", p.bytes) << p.name;
        return;
    }
    const Clients::Pictures thumbs = c.thumbnails(0, 1, kSalesPass);
    ASSERT_EQ(SOAP_OK, thumbs.error);
    EXPECT_EQ("SUCCESS", thumbs.result);
    const char* const names[] = {"Quarterly report", kEstimate, "Site plan"};
    ASSERT_EQ(3u, thumbs.pictures.size());
    for (size_t i = 0; i < 3; ++i) {
        const Document d = stored(0, 1, names[i]);
        EXPECT_EQ(names[i], thumbs.pictures[i].name);
        EXPECT_EQ("JPEG", thumbs.pictures[i].file_type);
        // This is the size of the stored document, not of the thumbnail. The job files below are
        // checked differently: their data_size must equal the number of bytes sent.
        EXPECT_EQ(d.data_size, thumbs.pictures[i].data_size);
        EXPECT_TRUE(same_bytes(corvane::sim::thumbnail_of(d), thumbs.pictures[i].bytes)) << names[i];
    }

    const Clients::Pictures preview = c.preview(0, 1, kSalesPass, kEstimate, 2);
    ASSERT_EQ(SOAP_OK, preview.error);
    ASSERT_EQ(1u, preview.pictures.size());
    EXPECT_TRUE(same_bytes(corvane::sim::preview_of(stored(0, 1, kEstimate), 2), preview.pictures[0].bytes));

    // "TIFF", "GRAYSCALE" and "EACH_PAGE" correspond to job_file(document, 1, 1, page). The
    // document has two pages, so the first answer says "SUCCESS" and the second brings the last
    // page together with "ALL_GET_COMPLETE".
    const Clients::Prepared job =
        c.prepare("USER", 1, kSalesPass, kEstimate, "TIFF", "GRAYSCALE", "EACH_PAGE");
    ASSERT_EQ("SUCCESS", job.result);
    for (int page = 1; page <= 2; ++page) {
        const Clients::File file = c.start(job.operation);
        ASSERT_EQ(SOAP_OK, file.error);
        EXPECT_EQ(page < 2 ? "SUCCESS" : "ALL_GET_COMPLETE", file.result);
        const std::string expected = corvane::sim::job_file(stored(0, 1, kEstimate), 1, 1, page);
        EXPECT_TRUE(same_bytes(expected, file.bytes)) << "page " << page;
        EXPECT_EQ(static_cast<int>(expected.size()), file.data_size);
    }
}

// Inline and MTOM answers are readable in each input mode tried here. For SOAP with attachments,
// the rows with SOAP_ENC_MTOM are readable and the ones without it are not; SOAP_ENC_MIME on its
// own does not help.
INSTANTIATE_TEST_SUITE_P(
    Forms, SimTransferFormTest,
    ::testing::Values(FormCase{"InlineReadPlain", BinaryMode::INLINE, 0, true},
                      FormCase{"InlineReadWithMtom", BinaryMode::INLINE, SOAP_ENC_MTOM, true},
                      FormCase{"MtomReadPlain", BinaryMode::MTOM, 0, true},
                      FormCase{"MtomReadWithMtom", BinaryMode::MTOM, SOAP_ENC_MTOM, true},
                      FormCase{"MtomReadWithMime", BinaryMode::MTOM, SOAP_ENC_MIME, true},
                      FormCase{"SwaReadWithMtom", BinaryMode::MIME, SOAP_ENC_MTOM, true},
                      FormCase{"SwaReadWithMtomAndMime", BinaryMode::MIME,
                               SOAP_ENC_MTOM | SOAP_ENC_MIME, true},
                      FormCase{"SwaReadPlain", BinaryMode::MIME, 0, false},
                      FormCase{"SwaReadWithMime", BinaryMode::MIME, SOAP_ENC_MIME, false}),
    [](const ::testing::TestParamInfo<FormCase>& param) { return std::string(param.param.label); });

TEST_F(SimPicturesTest, ThumbnailsFollowTheBoxAndItsPassword) {
    // A refusal is an ordinary answer: the call returns SOAP_OK, the reason is in the result text
    // and there are no pictures. Tests must therefore look at both error and result.
    const Clients::Pictures wrong = clients_.thumbnails(0, 1, "nope");
    ASSERT_EQ(SOAP_OK, wrong.error);
    EXPECT_EQ("INVALID_PASSWORD_ERROR", wrong.result);
    EXPECT_TRUE(wrong.pictures.empty());
    EXPECT_EQ("BOX_NOT_FOUND_ERROR", clients_.thumbnails(0, 77, nullptr).result);
    EXPECT_EQ("INVALID_VALUE_ERROR", clients_.thumbnails(2, 1, nullptr).result);  // EASY

    // Box 2 exists but holds no documents. That is a success with an empty list, unlike box 77
    // above, which is not found.
    const Clients::Pictures empty = clients_.thumbnails(0, 2, nullptr);
    EXPECT_EQ("SUCCESS", empty.result);
    EXPECT_TRUE(empty.pictures.empty());

    const Clients::Pictures fax = clients_.thumbnails(1, 1, "2222");
    ASSERT_EQ(1u, fax.pictures.size());
    EXPECT_TRUE(same_bytes(corvane::sim::thumbnail_of(stored(1, 1, "Fax 0001")), fax.pictures[0].bytes));

    const Clients::Pictures polling = clients_.polling_thumbnails();
    ASSERT_EQ("SUCCESS", polling.result);
    ASSERT_EQ(2u, polling.pictures.size());
    EXPECT_EQ("Price list", polling.pictures[1].name);
    EXPECT_TRUE(same_bytes(corvane::sim::thumbnail_of(stored(-1, 0, "Price list")), polling.pictures[1].bytes));
}

TEST_F(SimPicturesTest, MissingPicturesComeWithoutBinaryData) {
    for (BinaryMode mode : {BinaryMode::INLINE, BinaryMode::MTOM}) {
        set_mode(mode);
        {
            std::lock_guard<std::mutex> lock(sim_.state().mutex);
            // The documents are named, so the others in the box keep their pictures. The entry of
            // "Site plan" still arrives in its place, and the answer still says "SUCCESS"; only
            // its binary element is absent. A client must check for null before using the data.
            sim_.state().pictures_missing = {"Site plan"};
        }
        const Clients::Pictures thumbs = clients_.thumbnails(0, 1, kSalesPass);
        ASSERT_EQ(3u, thumbs.pictures.size());
        EXPECT_TRUE(thumbs.pictures[0].has_data);
        EXPECT_FALSE(thumbs.pictures[2].has_data);
        EXPECT_EQ("Site plan", thumbs.pictures[2].name);
        const Clients::Pictures preview = clients_.preview(0, 1, kSalesPass, "Site plan", 1);
        EXPECT_EQ("SUCCESS", preview.result);
        ASSERT_EQ(1u, preview.pictures.size());
        EXPECT_FALSE(preview.pictures[0].has_data);
    }
}

TEST_F(SimPicturesTest, PreviewsNameTheirPageAndType) {
    {
        std::lock_guard<std::mutex> lock(sim_.state().mutex);
        // The indexes follow the order of the box: 0 is "Quarterly report", 1 the estimate and 2
        // "Site plan". The estimate is left alone and so shows the default, JPEG. The changes are
        // made under the lock, which ends before the first request.
        std::vector<Document>& docs = *sim_.state().documents_of(0, 1);
        docs[0].picture_type = 5;  // PNG
        docs[2].picture_type = 2;  // PDF
    }
    struct Case {
        int type;  // -1 the polling box
        const char* name;
        int page;
        const char* result;
        const char* file_type;
    };
    // The rows test the page limits on both sides. Page 12 of "Quarterly report" is accepted,
    // while page 2 of the one-page "Site plan" and page 0 of the estimate are refused. The polling
    // rows also show that a document of a user box is not found in the polling box. A null
    // file_type marks a refusal, where no picture may come.
    const Case cases[] = {
        {0, "Quarterly report", 12, "SUCCESS", "PNG"},
        {0, "Site plan", 1, "SUCCESS", "PDF"},
        {0, kEstimate, 1, "SUCCESS", "JPEG"},
        {0, "Site plan", 2, "INVALID_VALUE_ERROR", nullptr},
        {0, kEstimate, 0, "INVALID_VALUE_ERROR", nullptr},
        {0, "Nothing", 1, "DOCUMENT_NOT_FOUND_ERROR", nullptr},
        {-1, "Price list", 1, "SUCCESS", "JPEG"},
        {-1, "Price list", 2, "INVALID_VALUE_ERROR", nullptr},
        {-1, "Site plan", 1, "DOCUMENT_NOT_FOUND_ERROR", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " page " + std::to_string(c.page));
        const Clients::Pictures got = clients_.preview(c.type, 1, kSalesPass, c.name, c.page);
        ASSERT_EQ(SOAP_OK, got.error);
        EXPECT_EQ(c.result, got.result);
        if (!c.file_type) {
            EXPECT_TRUE(got.pictures.empty());
            continue;
        }
        ASSERT_EQ(1u, got.pictures.size());
        EXPECT_EQ(c.name, got.pictures[0].name);
        EXPECT_EQ(c.file_type, got.pictures[0].file_type);
        // The box number 1 is passed for polling rows as well; both preview() and stored() ignore
        // it when the type is -1.
        EXPECT_TRUE(same_bytes(corvane::sim::preview_of(stored(c.type, 1, c.name), c.page), got.pictures[0].bytes));
    }
    EXPECT_EQ("INVALID_PASSWORD_ERROR", clients_.preview(0, 1, nullptr, kEstimate, 1).result);
}

TEST_F(SimPicturesTest, AJobHandsOutItsFilesOnceThenSaysComplete) {
    {
        std::lock_guard<std::mutex> lock(sim_.state().mutex);
        // Each job counts its own waiting answers: the first two starts of a job say
        // "PREPARING_NOW" and hand out no file.
        sim_.state().download_preparing_answers = 2;
    }
    const Document d = stored(0, 1, kEstimate);  // two pages
    const Clients::Prepared each = clients_.prepare("USER", 1, kSalesPass, kEstimate, "PDF",
                                                    "FULL_COLOR", "EACH_PAGE");
    const Clients::Prepared whole = clients_.prepare("USER", 1, kSalesPass, kEstimate, "JPEG",
                                                     "BLACK_AND_WHITE", "OFF");
    ASSERT_EQ("SUCCESS", each.result);
    ASSERT_EQ("SUCCESS", whole.result);
    EXPECT_NE(each.operation, whole.operation);

    std::vector<std::string> results;
    std::vector<std::string> files;
    // Five starts on a two-page job give two waiting answers, page 1 with "SUCCESS", page 2 with
    // "ALL_GET_COMPLETE", then "ALL_GET_COMPLETE" again with no file. The same text thus comes
    // with and without a file, so the loop decides by has_entry and not by the result.
    for (int i = 0; i < 5; ++i) {
        const Clients::File f = clients_.start(each.operation);
        ASSERT_EQ(SOAP_OK, f.error);
        results.push_back(f.result);
        if (f.has_entry) {
            files.push_back(f.bytes);
            EXPECT_EQ(kEstimate, f.file_name);
            EXPECT_EQ("PDF", f.file_type);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"PREPARING_NOW", "PREPARING_NOW", "SUCCESS",
                                        "ALL_GET_COMPLETE", "ALL_GET_COMPLETE"}),
              results);
    ASSERT_EQ(2u, files.size());
    EXPECT_TRUE(same_bytes(corvane::sim::job_file(d, 2, 0, 1), files[0]));
    EXPECT_TRUE(same_bytes(corvane::sim::job_file(d, 2, 0, 2), files[1]));

    // The other job keeps its own count; its one file holds every page.
    EXPECT_EQ("PREPARING_NOW", clients_.start(whole.operation).result);
    EXPECT_EQ("PREPARING_NOW", clients_.start(whole.operation).result);
    const Clients::File one = clients_.start(whole.operation);
    EXPECT_EQ("ALL_GET_COMPLETE", one.result);
    // "JPEG" is file type 0, "BLACK_AND_WHITE" is colour 2, and "OFF" means no separation, so page
    // 0 stands for the whole document. Being the only file, it arrives with "ALL_GET_COMPLETE"
    // straight away, without a "SUCCESS" first.
    EXPECT_TRUE(same_bytes(corvane::sim::job_file(d, 0, 2, 0), one.bytes));
    EXPECT_EQ("JPEG", one.file_type);
}

TEST_F(SimPicturesTest, CancelledAndUnknownJobs) {
    const Clients::Prepared job =
        clients_.prepare("USER", 1, kSalesPass, "Quarterly report", "JPEG", "AUTO", "EACH_PAGE");
    ASSERT_EQ("SUCCESS", job.result);
    // One file is fetched first, so the cancel meets a job that is under way with pages still to
    // come.
    EXPECT_EQ("SUCCESS", clients_.start(job.operation).result);
    EXPECT_EQ("SUCCESS", clients_.cancel(job.operation));
    const Clients::File after = clients_.start(job.operation);
    // A cancelled job is still remembered and is reported differently from an id that was never
    // given out. Only one job exists in this test, so adding 100 gives an unknown id.
    EXPECT_EQ("JOB_CANCELED_ERROR", after.result);
    EXPECT_FALSE(after.has_entry);
    EXPECT_EQ("INVALID_OPERATION_ID_ERROR", clients_.start(job.operation + 100).result);
    EXPECT_EQ("INVALID_OPERATION_ID_ERROR", clients_.cancel(job.operation + 100));
}

TEST_F(SimPicturesTest, PrepareChecksBoxFileAndTypes) {
    struct Case {
        const char* box_type;
        int number;
        const char* password;
        const char* file;
        const char* file_type;
        const char* color;
        const char* separation;
        const char* result;
    };
    // After the first valid row, most refusals change one thing, so the result points to the check
    // that fired. A number of -1 sends no box indicator: that is an invalid value for a user box
    // but the normal form for the polling box. In the last row the decimal codes stand for the
    // polling box, PDF, grayscale and one file per page.
    const Case cases[] = {
        {"USER", 1, kSalesPass, "Site plan", "PDF", "AUTO_GRAYSCALE", "OFF", "SUCCESS"},
        {"USER", 1, "bad", "Site plan", "PDF", "FULL_COLOR", "OFF", "INVALID_PASSWORD_ERROR"},
        {"USER", 1, nullptr, "Site plan", "PDF", "FULL_COLOR", "OFF", "INVALID_PASSWORD_ERROR"},
        {"USER", 9, nullptr, "Site plan", "PDF", "FULL_COLOR", "OFF", "BOX_NOT_FOUND_ERROR"},
        {"USER", 1, kSalesPass, "Nothing", "PDF", "FULL_COLOR", "OFF", "FILE_NOT_FOUND_ERROR"},
        {"USER", 1, kSalesPass, "Site plan", "XPS", "FULL_COLOR", "OFF", "INVALID_VALUE_ERROR"},
        {"USER", 1, kSalesPass, "Site plan", "CODED_PDF", "FULL_COLOR", "OFF", "INVALID_VALUE_ERROR"},
        {"USER", 1, kSalesPass, "Site plan", "BMP", "FULL_COLOR", "OFF", "INVALID_VALUE_ERROR"},
        {"USER", 1, kSalesPass, "Site plan", "PDF", "SEPIA", "OFF", "INVALID_VALUE_ERROR"},
        {"USER", 1, kSalesPass, "Site plan", "PDF", "FULL_COLOR", "EVERY_OTHER", "INVALID_VALUE_ERROR"},
        {"USER", -1, nullptr, "Site plan", "PDF", "FULL_COLOR", "OFF", "INVALID_VALUE_ERROR"},
        {"EASY", 1, nullptr, "Site plan", "PDF", "FULL_COLOR", "OFF", "INVALID_VALUE_ERROR"},
        {"FAX_CONFIDENTIAL_RX", 1, "2222", "Fax 0001", "TIFF", "BLACK_AND_WHITE", "EACH_PAGE", "SUCCESS"},
        {"FAX_CONFIDENTIAL_RX", 1, "2222", "Site plan", "TIFF", "FULL_COLOR", "OFF", "FILE_NOT_FOUND_ERROR"},
        {"FAX_POLLING", -1, nullptr, "Price list", "JPEG", "FULL_COLOR", "OFF", "SUCCESS"},
        {"FAX_POLLING", -1, nullptr, "Site plan", "JPEG", "FULL_COLOR", "OFF", "FILE_NOT_FOUND_ERROR"},
        {"2", -1, nullptr, "Price list", "2", "1", "1", "SUCCESS"},  // decimal codes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box_type) + " " + c.file + " " + c.file_type + " " + c.color +
                     " " + c.separation);
        const Clients::Prepared got = clients_.prepare(c.box_type, c.number, c.password, c.file,
                                                       c.file_type, c.color, c.separation);
        ASSERT_EQ(SOAP_OK, got.error);
        EXPECT_EQ(c.result, got.result);
        // An id must come with success and be absent from a refusal. prepare() leaves operation at
        // -1 when none arrives, so greater than zero is enough to tell.
        EXPECT_EQ(std::string(c.result) == "SUCCESS", got.operation > 0);
    }
    // The decimal-coded polling job: PDF, gray, one file per page of "Price list" (one page).
    const Clients::Prepared coded = clients_.prepare("2", -1, nullptr, "Price list", "2", "1", "1");
    const Clients::File file = clients_.start(coded.operation);
    EXPECT_EQ("ALL_GET_COMPLETE", file.result);
    EXPECT_TRUE(same_bytes(corvane::sim::job_file(stored(-1, 0, "Price list"), 2, 1, 1), file.bytes));
}

TEST_F(SimPicturesTest, ScriptedFaultsApplyToTheNewOperations) {
    struct Case {
        const char* label;
        const char* operation;
        Fault fault;
        bool call_fails;
        const char* result;  // when the call succeeds
        bool data;           // whether the answer carries its data
    };
    // Each fault sets a single property, so that a case shows the effect of that one alone. The
    // table then combines them with the operations and says whether the call itself fails or
    // succeeds with a changed answer.
    Fault device;
    device.device_result = "INTERNAL_ERROR";
    Fault omit;
    omit.omit_expected_part = true;
    Fault status;
    status.http_status = 500;
    Fault drop;
    drop.drop = true;
    Fault cut;
    cut.truncate = true;
    Fault slow;
    slow.delay = std::chrono::milliseconds(50);
    // In the rows that fail in transport, result is null and is not compared. The late starts can
    // expect "SUCCESS" because the job has one file for each of several pages; with a single file
    // the first answer would already be "ALL_GET_COMPLETE".
    const Case cases[] = {
        {"thumbnail device result", "get_document_thumbnail", device, false, "INTERNAL_ERROR", false},
        {"thumbnail without data", "get_document_thumbnail", omit, false, "SUCCESS", false},
        {"thumbnail HTTP 500", "get_document_thumbnail", status, true, nullptr, false},
        {"thumbnail dropped", "get_document_thumbnail", drop, true, nullptr, false},
        {"thumbnail cut", "get_document_thumbnail", cut, true, nullptr, false},
        {"thumbnail late", "get_document_thumbnail", slow, false, "SUCCESS", true},
        {"preview without data", "get_document_preview", omit, false, "SUCCESS", false},
        {"preview cut", "get_document_preview", cut, true, nullptr, false},
        {"start device result", "start_downloading_data", device, false, "INTERNAL_ERROR", false},
        {"start without data", "start_downloading_data", omit, false, "SUCCESS", false},
        {"start HTTP 500", "start_downloading_data", status, true, nullptr, false},
        {"start dropped", "start_downloading_data", drop, true, nullptr, false},
        {"start cut", "start_downloading_data", cut, true, nullptr, false},
        {"start late", "start_downloading_data", slow, false, "SUCCESS", true},
        {"prepare device result", "prepare_downloading_data", device, false, "INTERNAL_ERROR", false},
        {"prepare without id", "prepare_downloading_data", omit, false, "SUCCESS", false},
        {"cancel device result", "cancel_downloading_data", device, false, "INTERNAL_ERROR", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Faults are cleared and the job is prepared before the new fault is scripted. In the
        // other order, a fault on prepare_downloading_data would be used up by this preparation
        // instead of the call under test.
        sim_.clear_faults();
        const Clients::Prepared job =
            clients_.prepare("USER", 1, kSalesPass, "Quarterly report", "PDF", "AUTO", "EACH_PAGE");
        Fault once = c.fault;
        once.times = 1;
        sim_.script_fault(c.operation, once);
        const std::string op = c.operation;
        int error = -1;
        std::string result;
        bool data = false;
        if (op == "get_document_thumbnail") {
            const Clients::Pictures got = clients_.thumbnails(0, 1, kSalesPass);
            error = got.error;
            result = got.result;
            // For pictures, data means that an entry arrived at all; for a start it means that the
            // binary element was there, and for a preparation that there was an id. A cancel has
            // nothing to carry, so data stays false.
            data = !got.pictures.empty();
        } else if (op == "get_document_preview") {
            const Clients::Pictures got = clients_.preview(0, 1, kSalesPass, "Site plan", 1);
            error = got.error;
            result = got.result;
            data = !got.pictures.empty();
        } else if (op == "start_downloading_data") {
            const Clients::File got = clients_.start(job.operation);
            error = got.error;
            result = got.result;
            data = got.has_data;
        } else if (op == "prepare_downloading_data") {
            const Clients::Prepared got = clients_.prepare("USER", 1, kSalesPass, "Site plan",
                                                           "PDF", "AUTO", "OFF");
            error = got.error;
            result = got.result;
            data = got.operation > 0;
        } else {
            result = clients_.cancel(job.operation, &error);
        }
        // After a failed call the result text has no meaning, so only the error code is checked
        // and the case ends here.
        if (c.call_fails) {
            EXPECT_NE(SOAP_OK, error);
            continue;
        }
        ASSERT_EQ(SOAP_OK, error);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.data, data);
    }
    // The fault took one request each; the operations answer normally again.
    sim_.clear_faults();
    EXPECT_EQ("SUCCESS", clients_.thumbnails(0, 1, kSalesPass).result);
}

// A job whose files are hundreds of kilobytes to megabytes of generated content, in each form:
// the whole file arrives, and a cut answer fails the call instead of passing off a short file.
TEST_F(SimPicturesTest, LargeJobFilesArriveWholeInEveryForm) {
    // 3145745 bytes. The count is not a multiple of three (the remainder is 2), so the inline form
    // has to pad its base64 text: 1048582 groups, or 4194328 characters, the last of which is one
    // "=".
    const unsigned long long size = 3 * 1024 * 1024 + 17;  // past the simulator's streaming point
    {
        std::lock_guard<std::mutex> lock(sim_.state().mutex);
        // With a size set, job files hold generated content of exactly this length instead of
        // drawn pages. The page number goes into the content, so large_job_file(size, page) is
        // what each start must deliver, and a repeated or swapped page would be noticed.
        sim_.state().job_file_size = size;
    }
    struct Case {
        BinaryMode mode;
        soap_mode input;
    };
    // Each form is paired with an input mode that can read it. SOAP with attachments needs
    // SOAP_ENC_MTOM here, or the bytes would be empty without an error.
    for (const Case& c : {Case{BinaryMode::INLINE, 0}, Case{BinaryMode::MTOM, SOAP_ENC_MTOM},
                          Case{BinaryMode::MIME, SOAP_ENC_MTOM}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        set_mode(c.mode);
        Clients clients(c.input);
        clients.at(sim_.http_port());
        const Clients::Prepared job =
            clients.prepare("USER", 1, kSalesPass, kEstimate, "PDF", "FULL_COLOR", "EACH_PAGE");
        ASSERT_EQ("SUCCESS", job.result);
        for (int page = 1; page <= 2; ++page) {
            const Clients::File f = clients.start(job.operation);
            ASSERT_EQ(SOAP_OK, f.error);
            EXPECT_EQ(page == 1 ? "SUCCESS" : "ALL_GET_COMPLETE", f.result);
            EXPECT_EQ(static_cast<int>(size), f.data_size);
            // The length is asserted before the contents, so a short file stops the test here with
            // its size.
            ASSERT_EQ(size, f.bytes.size());
            EXPECT_TRUE(same_bytes(corvane::sim::large_job_file(size, page), f.bytes)) << "page " << page;
        }
        Fault cut;
        cut.truncate = true;
        cut.times = 1;
        // The fault is tied to the start operation and to one request, so the preparation that
        // follows is not touched and the next start is the one cut.
        sim_.script_fault("start_downloading_data", cut);
        const Clients::Prepared again =
            clients.prepare("USER", 1, kSalesPass, kEstimate, "PDF", "FULL_COLOR", "OFF");
        EXPECT_NE(SOAP_OK, clients.start(again.operation).error);
        // The connection after a cut answer is a new one and works.
        const Clients::Prepared third =
            clients.prepare("USER", 1, kSalesPass, kEstimate, "PDF", "FULL_COLOR", "OFF");
        // The same Clients is used on purpose, to show that a failed call leaves the proxy usable.
        const Clients::File f = clients.start(third.operation);
        ASSERT_EQ(SOAP_OK, f.error);
        EXPECT_EQ(size, f.bytes.size());
    }
}

// Every answer form announces the length of the body it sends: pictures inline, as MTOM and
// as SOAP with attachments, small and streamed past the simulator's streaming point.
TEST_F(SimPicturesTest, EveryAnswerFormAnnouncesTheLengthItSends) {
    auto announced_and_sent = [](const std::string& answer) {
        const size_t head_end = answer.find("\r\n\r\n");
        std::string head = answer.substr(0, head_end);
        // HTTP header names may be written in any case, so the header is lowered before the
        // search. The cast to unsigned char is needed because std::tolower is undefined for
        // negative values.
        for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // The line break at the front ties the match to the start of a header line, so a name that
        // merely ends in "content-length" does not count. The search text is 17 characters long,
        // so at + 17 is where the number starts; strtoll skips the space before it.
        const size_t at = head.find("\r\ncontent-length:");
        const long long announced =
            at == std::string::npos ? -1 : std::strtoll(head.c_str() + at + 17, nullptr, 10);
        // The four bytes of the blank line belong to neither part: for an answer of 500 bytes
        // whose header ends at 196, the body is 500 - 196 - 4 = 300.
        const long long sent = head_end == std::string::npos
                                   ? -1
                                   : static_cast<long long>(answer.size() - head_end - 4);
        return std::make_pair(announced, sent);
    };
    for (BinaryMode mode : {BinaryMode::INLINE, BinaryMode::MTOM, BinaryMode::MIME}) {
        for (unsigned long long job_size : {0ull, 3ull * 1024 * 1024 + 17}) {
            SCOPED_TRACE(static_cast<int>(mode));
            SCOPED_TRACE(job_size);
            set_mode(mode);
            {
                std::lock_guard<std::mutex> lock(sim_.state().mutex);
                sim_.state().job_file_size = job_size;
            }
            // One input mode serves for all three forms, because SOAP_ENC_MTOM reads inline data
            // and both kinds of attachment.
            Clients c(SOAP_ENC_MTOM);
            c.at(sim_.http_port());
            const std::function<int()> calls[] = {
                [&] { return c.thumbnails(0, 1, kSalesPass).error; },
                [&] { return c.preview(0, 1, kSalesPass, kEstimate, 2).error; },
                [&] {
                    return c
                        .prepare("USER", 1, kSalesPass, kEstimate, "PDF", "FULL_COLOR", "EACH_PAGE")
                        .error;
                },
                [&] {
                    const Clients::Prepared job = c.prepare("USER", 1, kSalesPass, kEstimate, "PDF",
                                                            "FULL_COLOR", "EACH_PAGE");
                    // The preparation is an exchange of its own. Without this clear the record
                    // would hold two answers, and the second would be counted as part of the body
                    // of the first.
                    c.received().clear();
                    return c.start(job.operation).error;
                },
            };
            int call = 0;
            for (const auto& ask : calls) {
                SCOPED_TRACE(call++);
                c.received().clear();
                ASSERT_EQ(SOAP_OK, ask());
                const auto lengths = announced_and_sent(c.received());
                // If no length is announced, for instance in a chunked answer, the first value is
                // -1. This check is needed because two values of -1 would otherwise count as
                // equal.
                EXPECT_GT(lengths.first, 0);
                EXPECT_EQ(lengths.first, lengths.second);
            }
        }
    }
}

TEST_F(SimPicturesTest, ServesTheStoredDataWsdl) {
    // A plain socket is used because the generated proxy methods post SOAP requests, while the
    // WSDL is fetched with a GET.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(sim_.http_port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
    // "Connection: close" asks the simulator to end the connection after the answer. The read loop
    // depends on this: it stops when recv returns 0 and does not look at the announced length.
    const std::string request =
        "GET /ws/qv-wsdl/job/stored_data_operation?wsdl HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Connection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // Waiting at most one second at a time lets the loop check its deadline even when nothing
        // arrives. If the 20 seconds run out, the loop ends with what has come so far, and the
        // checks below decide.
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 1000) <= 0) continue;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        answer.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    EXPECT_EQ(0u, answer.find("HTTP/1.1 200"));
    EXPECT_NE(std::string::npos, answer.find("prepare_downloading_dataRequest"));
    // The address in the WSDL must be the one this simulator is listening on, port included, so
    // that a client which takes its endpoint from the WSDL reaches the same simulator.
    EXPECT_NE(std::string::npos,
              answer.find("location=\"http://" + sim_.http_address() +
                          "/ws/qv-wsdl/job/stored_data_operation\""));
}

// After renames, moves and removals the pictures and jobs find documents by their new names
// only, and a box lists what is left in its order.
TEST_F(SimPicturesTest, PicturesAndJobsFollowRenamesMovesAndRemovals) {
    // Box 1 starts with three documents. One is renamed twice, one moves to box 2 and one is
    // removed, which leaves "Plan" alone. The double rename makes "Site map" an old name too, so
    // both former names can be checked below.
    ASSERT_EQ("SUCCESS", clients_.rename(1, kSalesPass, "Site plan", "Site map"));
    ASSERT_EQ("SUCCESS", clients_.move(1, kSalesPass, kEstimate, 2, nullptr, "Moved estimate"));
    ASSERT_EQ("SUCCESS", clients_.remove(1, kSalesPass, "Quarterly report"));
    ASSERT_EQ("SUCCESS", clients_.rename(1, kSalesPass, "Site map", "Plan"));

    EXPECT_EQ("DOCUMENT_NOT_FOUND_ERROR", clients_.preview(0, 1, kSalesPass, "Site plan", 1).result);
    EXPECT_EQ("DOCUMENT_NOT_FOUND_ERROR", clients_.preview(0, 1, kSalesPass, "Site map", 1).result);
    EXPECT_EQ("DOCUMENT_NOT_FOUND_ERROR", clients_.preview(0, 1, kSalesPass, kEstimate, 1).result);
    EXPECT_EQ("DOCUMENT_NOT_FOUND_ERROR", clients_.preview(0, 1, kSalesPass, "Quarterly report", 1).result);
    const Clients::Pictures plan = clients_.preview(0, 1, kSalesPass, "Plan", 1);
    ASSERT_EQ("SUCCESS", plan.result);
    // The expected picture is drawn from the document under its new name. The name affects the
    // drawing, so a picture still made for "Site plan" would not match. at(0) throws if the list
    // is empty, instead of reading past its end.
    EXPECT_TRUE(same_bytes(corvane::sim::preview_of(stored(0, 1, "Plan"), 1), plan.pictures.at(0).bytes));
    const Clients::Pictures moved = clients_.preview(0, 2, nullptr, "Moved estimate", 2);
    ASSERT_EQ("SUCCESS", moved.result);

    const Clients::Pictures left = clients_.thumbnails(0, 1, kSalesPass);
    ASSERT_EQ(1u, left.pictures.size());
    EXPECT_EQ("Plan", left.pictures[0].name);
    // For a name that is no longer there, a preparation answers "FILE_NOT_FOUND_ERROR", where a
    // preview says "DOCUMENT_NOT_FOUND_ERROR".
    EXPECT_EQ("FILE_NOT_FOUND_ERROR",
              clients_.prepare("USER", 1, kSalesPass, kEstimate, "PDF", "AUTO", "OFF").result);
    EXPECT_EQ("SUCCESS",
              clients_.prepare("USER", 2, nullptr, "Moved estimate", "PDF", "AUTO", "OFF").result);
    // Moving it back under its old name puts it at the end of box 1.
    ASSERT_EQ("SUCCESS", clients_.move(2, nullptr, "Moved estimate", 1, kSalesPass, kEstimate));
    const Clients::Pictures back = clients_.thumbnails(0, 1, kSalesPass);
    ASSERT_EQ(2u, back.pictures.size());
    // The estimate was second of three at the start and is now second of two, behind "Plan": a
    // moved document is added at the end and does not return to an earlier place.
    EXPECT_EQ(kEstimate, back.pictures[1].name);
    EXPECT_EQ("SUCCESS", clients_.preview(0, 1, kSalesPass, kEstimate, 2).result);
    // The lock is held to the end of the test, so it is taken only after the last client call.
    // Both boxes are checked because the moves changed each of them.
    std::lock_guard<std::mutex> lock(sim_.state().mutex);
    EXPECT_TRUE(sim_.state().documents_of(0, 1)->consistent());
    EXPECT_TRUE(sim_.state().documents_of(0, 2)->consistent());
}

}  // namespace
