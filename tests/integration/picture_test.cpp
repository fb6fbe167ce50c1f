// Thumbnails, previews and stored-data downloads against the simulator: the series of results,
// the files in the download directory (byte for byte what the device sent, in every transfer
// form), what goes on the wire, and how failures, cancels and stops end a request.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "sim/pictures.h"
#include "support/sent_requests.h"
#include "support/sim_fixture.h"
#include "support/temp_dir.h"

using namespace corvane;
using corvane_test::eventually;
using corvane_test::ActOnLine;
using corvane_test::LogCapture;
using corvane_test::read_file;
using corvane_test::sent_requests;
using corvane_test::SimClient;
using corvane_test::TempDir;
using sim::BinaryMode;
using sim::Document;
using sim::Fault;

namespace {

// Box type as the simulator numbers it, used when a box or its document list is set up on the
// device side. The library side names the same kind of box BOX_TYPE_USER; the two numberings are
// kept apart on purpose in these tests, and the fax test uses 1 in the same way.
constexpr int kWireUser = 0;
// The expected values spell this number out: "12" as box number on the wire and in results,
// "USER_12_" at the start of file names. Changing it here means changing those literals too.
constexpr int kPictureBox = 12;
// A string that nothing else in these tests contains, so that finding it in the log in TearDown()
// can only mean that the password was written there.
const char kBoxPass[] = "Pw-picture-box-7319";

// 会議資料 in UTF-8 and Shift_JIS.
const char kMeetingUtf8[] = "\xe4\xbc\x9a\xe8\xad\xb0\xe8\xb3\x87\xe6\x96\x99";
// The same four characters in two bytes each instead of three. With CP932 as the host code page
// this is the form a host passes in, while the wire and the file names are expected to carry the
// UTF-8 form.
const char kMeetingSjis[] = "\x89\xef\x8b\x63\x8e\x91\x97\xbf";

// What a test compares of a picture result.
struct Picture {
    // Copies the values into strings of its own. The image is built from pointer and length, so
    // NUL bytes inside a picture survive; a null pointer gives an empty string. The kind of
    // document record is found by dynamic_cast on a pointer, which yields null for another type
    // instead of throwing.
    explicit Picture(const ImageResult& r)
        : name(r.get_doc_info().get_name()),
          data_size(r.get_doc_info().get_data_size()),
          image(r.get_image() ? std::string(r.get_image(), r.get_image_size()) : std::string()),
          type(r.get_image_type()),
          path(r.get_local_file_path()),
          box_type(r.get_box_type()),
          box_no(r.get_box_no()),
          user_doc(dynamic_cast<const UserDocInfo*>(&r.get_doc_info()) != nullptr),
          fax_doc(dynamic_cast<const FaxDocInfo*>(&r.get_doc_info()) != nullptr) {}
    std::string name;
    unsigned data_size;
    // Empty also when the file went straight to disk: a downloaded job file has a path and a size
    // but no bytes here, so its content has to be compared through read_file(path).
    std::string image;
    IMAGE_TYPE type;
    // Empty when no file was written, which is how the failure tests tell that a result left
    // nothing behind.
    std::string path;
    BOX_TYPE box_type;
    // Empty for job downloads, since a download is started with an operation id and names no box.
    std::string box_no;
    // Taken together with fax_doc this tells which record the result carries; both are false when
    // it is neither of the two.
    bool user_doc;
    bool fax_doc;
};

// A result of a picture call that carries no picture: no bytes, no file, no document.
void expect_no_picture(const ImageResult& r) {
    // The checks do not stop the test, so a result that wrongly carries several of these shows all
    // of them at once.
    const Picture p(r);
    EXPECT_EQ(p.image, "");
    EXPECT_EQ(p.path, "");
    EXPECT_EQ(p.name, "");
}

// The size is what the device states about the stored document and comes back as data_size in the
// result; the expected picture bytes are computed from the whole Document by the sim:: helpers.
// Fields not set here keep the defaults of Document.
Document document(const std::string& name, int pages, int size = 1000) {
    Document d;
    d.name = name;
    d.page_count = pages;
    d.data_size = size;
    return d;
}

// A fault that makes the device answer with the given result text. The second argument lets that
// many requests through first: with 1, the first file of a job still arrives and the second
// request gets the fault.
Fault device_result(const char* text, int after = 0) {
    Fault f;
    f.device_result = text;
    f.after = after;
    return f;
}

// Base of the tests that talk to the simulator. A test puts documents into the device's box, makes
// a call through t.client, and takes the results with series() or one(); both return after the
// request has ended, so files and sent requests can be checked right away.
class Pictures : public ::testing::Test {
protected:
    Pictures() : Pictures(false) {}
    explicit Pictures(bool tls) : t(tls) {}

    void SetUp() override {
        // The box exists on the device before a test adds documents to it, as add() needs it
        // there.
        add_box(kPictureBox, kBoxPass);
        t.client.set_download_dir(dir.path().c_str());
        // Wait between two questions while the device answers that a job is still being prepared.
        // Short, so that tests with such answers run quickly; the tests about that wait set their
        // own value.
        t.client.set_download_check_interval_msec(10);
    }
    // Runs after each test of this fixture, also when an ASSERT ended the body early, so the check
    // on the password covers the failing paths as well.
    void TearDown() override {
        EXPECT_FALSE(log.message_contains(kBoxPass)) << "the box password reached the log";
    }

    sim::DeviceState& device() { return t.sim.state(); }
    void add_box(int number, const char* password);
    // The ASSERT needs a void function and leaves only this function when it fails: the test is
    // marked failed but its body goes on.
    void add(const Document& d, int number = kPictureBox) {
        ASSERT_TRUE(device().add_document(kWireUser, number, d));
    }
    // The password goes along for the fixture's own box only; another number gets an empty one.
    BoxHandle box(int number = kPictureBox) {
        return BoxHandle(BOX_TYPE_USER, std::to_string(number).c_str(),
                         number == kPictureBox ? kBoxPass : "");
    }

    // Every result of the call's request, once it has ended.
    template <class R>
    std::vector<std::unique_ptr<R>> series(Pending<R> call) {
        // Takes the call over by move and waits for its end. The checks are EXPECTs because a
        // function that returns a value cannot use ASSERT, so a refused or timed-out call still
        // returns, usually with fewer results than the caller wants. Callers therefore assert the
        // size before they index.
        Outcome<R> o = t.wait(std::move(call));
        EXPECT_GT(o.request_id, 0) << "the call was refused: " << o.refusal;
        EXPECT_NE(o.ending, Ending::TIMED_OUT);
        return std::move(o.results);
    }
    // The one result of the call's request, or null.
    template <class R>
    std::unique_ptr<R> one(Pending<R> call) {
        // With no result it gives null, with several the last one, and in both cases the test has
        // already failed. Callers assert that the pointer is not null before they use it.
        std::vector<std::unique_ptr<R>> all = series(std::move(call));
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? nullptr : std::move(all.back());
    }
    // Prepares a job and gives its operation id.
    unsigned prepare(const char* name, IMAGE_TYPE type, FILE_SEPARATION_TYPE separation,
                     COLOR_SELECTION_TYPE color = COLOR_SELECTION_FULL_COLOR) {
        // The first half of a download: the operation id returned here is what
        // service_start_download() takes to fetch the files. On a missing result 0 comes back and
        // the test goes on with it, already marked as failed.
        const auto o = one(t.client.call<&MfpSoapClient::service_prepare_download>(
            box(), type, name, BOX_TYPE_USER, separation, color));
        if (!o) return 0;  // one() failed the test
        EXPECT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
        return o->get_operation_id();
    }

    // The order of these three matters. Members are destroyed in reverse, so the client and
    // simulator in t go first, while the directory they write to and the log capture still exist.
    LogCapture log;
    TempDir dir;
    SimClient t;
};

void Pictures::add_box(int number, const char* password) {
    // The device state is shared with the simulator, so its lists are changed under its mutex.
    std::lock_guard<std::mutex> lock(device().mutex);
    sim::Box b;
    b.type = kWireUser;
    b.number = number;
    b.name = "Pictures";
    b.password = password;
    device().boxes.push_back(b);
}

// Each TEST_P of this suite runs once per transfer form, with the same expectations: the form in
// which the picture bytes travel must not show in the result or in the file.
class PicturesInEveryForm : public Pictures, public ::testing::WithParamInterface<BinaryMode> {};

class PicturesOverTls : public Pictures, public ::testing::WithParamInterface<BinaryMode> {
protected:
    // The same fixture and box, with the simulator and client set up for TLS.
    PicturesOverTls() : Pictures(true) {}
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Forms, PicturesInEveryForm,
                         ::testing::Values(BinaryMode::INLINE, BinaryMode::MTOM, BinaryMode::MIME),
                         [](const ::testing::TestParamInfo<BinaryMode>& i) {
                             // The returned text ends the test's name, as in
                             // Forms/PicturesInEveryForm.<test>/Inline. gtest wants these to be
                             // unique and made of letters, digits and underscores. The last branch
                             // catches every other mode, so a new mode needs a branch of its own
                             // or its name would clash with Mime.
                             return std::string(i.param == BinaryMode::INLINE ? "Inline"
                                                : i.param == BinaryMode::MTOM ? "Mtom"
                                                                              : "Mime");
                         });

TEST_P(PicturesInEveryForm, ThumbnailsOfABoxComeOnePerDocumentInTheDevicesOrder) {
    // Page counts and sizes all differ, so that a result paired with the wrong document is noticed
    // by more than its name. The third name is not ASCII and must reach both the result and the
    // file name unchanged.
    const std::vector<Document> docs = {document("scan01", 1, 111), document("scan02", 2, 222),
                                        document(kMeetingUtf8, 3, 333)};
    for (const Document& d : docs) add(d);
    device().binary_mode = GetParam();

    const auto got = series(t.client.call<&MfpSoapClient::service_doc_get_thumbnail>(box()));

    // An ASSERT, because the loop below indexes got by the position in docs.
    ASSERT_EQ(got.size(), docs.size());
    for (size_t i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(i);
        const Picture p(*got[i]);
        EXPECT_EQ(got[i]->get_result_code(), RESULT_SUCCESS) << got[i]->get_error_msg();
        EXPECT_EQ(p.name, docs[i].name);
        EXPECT_EQ(p.data_size, static_cast<unsigned>(docs[i].data_size));
        EXPECT_EQ(p.type, IMAGE_TYPE_JPEG);
        EXPECT_EQ(p.box_type, BOX_TYPE_USER);
        EXPECT_EQ(p.box_no, "12");
        // The simulator computes the expected bytes from the document, so memory and disk are both
        // compared with the source and not just with each other.
        const std::string expected = sim::thumbnail_of(docs[i]);
        EXPECT_EQ(p.image, expected);
        // The file name is box type, box number and document name joined by underscores, then the
        // picture type: scan01 in box 12 becomes USER_12_scan01.JPEG.
        EXPECT_EQ(p.path, dir.file("USER_12_" + docs[i].name + ".JPEG"));
        EXPECT_EQ(read_file(p.path), expected);
    }
    // Counting the entries shows that no temporary or extra file stays beside the three pictures.
    EXPECT_EQ(dir.entries().size(), docs.size());
    // The line is written once for the request, not once for each document.
    EXPECT_EQ(log.count_message("SoapThread::get_thumbnail() OK"), 1);
}

// The polling box's thumbnails through the library: one result per document in the device's
// order, each a fax record of the polling box with its name as received (UTF-8, unlike the
// polling box's listing and previews, which give the host's code page), its picture, and its
// file named after that name.
TEST_P(PicturesInEveryForm, PollingBoxThumbnailsComeOnePerDocumentInTheDevicesOrder) {
    // Without a code page other than UTF-8, a name that was converted by mistake would look the
    // same as one left as received.
    platform::set_host_code_page("CP932");
    const std::vector<Document> docs = {document("poll01", 1, 101), document(kMeetingUtf8, 2, 202)};
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        // Emptied first so that the number of results depends on docs alone, whatever the
        // simulator starts with.
        device().polling_documents.clear();
        for (const Document& d : docs) device().polling_documents.push_back(d);
    }
    device().binary_mode = GetParam();

    const auto got =
        series(t.client.call<&MfpSoapClient::service_get_pollingbox_document_thumbnail>());

    ASSERT_EQ(got.size(), docs.size());
    for (size_t i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(got[i]->get_result_code(), RESULT_SUCCESS) << got[i]->get_error_msg();
        EXPECT_EQ(got[i]->get_service_id(), SID_GET_POLLINGBOX_DOCUMENT_THUMBNAIL);
        const Picture p(*got[i]);
        EXPECT_TRUE(p.fax_doc);
        EXPECT_EQ(p.box_type, BOX_TYPE_FAX_POLLING);
        EXPECT_EQ(p.name, docs[i].name);
        EXPECT_EQ(p.data_size, static_cast<unsigned>(docs[i].data_size));
        EXPECT_EQ(p.type, IMAGE_TYPE_JPEG);
        const std::string expected = sim::thumbnail_of(docs[i]);
        EXPECT_EQ(p.image, expected);
        // The two underscores stand around an empty box number, as the polling box has none:
        // FAX_POLLING, nothing, then the name, so poll01 gives FAX_POLLING__poll01.JPEG.
        EXPECT_EQ(p.path, dir.file("FAX_POLLING__" + docs[i].name + ".JPEG"));
        EXPECT_EQ(read_file(p.path), expected);
    }
    EXPECT_EQ(dir.entries().size(), docs.size());
    // One request brings all thumbnails; the series is made from a single answer, not by asking
    // for one document after another.
    EXPECT_EQ(sent_requests(t.sim, "get_pollingbox_document_thumbnailRequest").size(), 1u);
}

TEST_P(PicturesInEveryForm, APreviewIsOnePageNamedWithTheFirstSuffix) {
    const Document scan = document("scan01", 4);
    add(scan);
    device().binary_mode = GetParam();

    // Page 3 of 4 is asked for, so that the suffix can be told from the page: the result is called
    // scan01_1 although it shows page 3. The suffix counts the files of the answer, and a preview
    // has just one.
    const auto o = one(t.client.call<&MfpSoapClient::service_doc_get_preview>(box(), "scan01", 3));
    ASSERT_NE(o, nullptr) << "no result";

    ASSERT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
    const Picture p(*o);
    EXPECT_EQ(p.name, "scan01_1");
    EXPECT_EQ(p.path, dir.file("USER_12_scan01_1.JPEG"));
    // The simulator's preview depends on the page, so comparing with page 3 proves that the page
    // number was honoured and not merely sent.
    EXPECT_EQ(read_file(p.path), sim::preview_of(scan, 3));
    EXPECT_EQ(p.image, sim::preview_of(scan, 3));
    const auto sent = sent_requests(t.sim, "get_document_previewRequest");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text("page_number"), "3");
    EXPECT_EQ(sent[0].text("document_name"), "scan01");
    EXPECT_EQ(log.count_message("SoapThread::download_document() OK"), 1);
}

TEST_P(PicturesInEveryForm, DownloadFilesAreWhatTheDeviceSent) {
    const Document scan = document("scan", 3);
    add(scan);
    device().binary_mode = GetParam();
    // Grayscale is chosen because it is not the default of prepare(): the expected job files below
    // are computed for it, so a colour setting lost on the way would change the bytes.
    const unsigned id = prepare("scan", IMAGE_TYPE_TIFF, FILE_SEPARATION_EACH_PAGE,
                                COLOR_SELECTION_GRAYSCALE);

    const auto got = series(t.client.call<&MfpSoapClient::service_start_download>(id));

    // One result for each page, since the job was prepared with FILE_SEPARATION_EACH_PAGE and the
    // document has three.
    ASSERT_EQ(got.size(), 3u);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const auto& o = got[static_cast<size_t>(page - 1)];
        const Picture p(*o);
        EXPECT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
        EXPECT_EQ(p.name, "scan_" + std::to_string(page));
        EXPECT_TRUE(p.user_doc);
        EXPECT_EQ(p.box_type, BOX_TYPE_USER);
        // The job is known by its operation id alone, so the result has no box number, and the
        // file name has no box part either: scan_1.TIFF, not USER_12_scan_1.TIFF.
        EXPECT_EQ(p.box_no, "");
        EXPECT_EQ(p.type, IMAGE_TYPE_TIFF);
        EXPECT_EQ(p.path, dir.file("scan_" + std::to_string(page) + ".TIFF"));
        EXPECT_EQ(read_file(p.path), sim::job_file(scan, 1, COLOR_SELECTION_GRAYSCALE, page));
        // Each file of the job went to disk as it came, none held in memory.
        EXPECT_TRUE(p.image.empty());
        // The size is still reported although no bytes are held, so a host can learn the length of
        // the file without opening it.
        EXPECT_EQ(o->get_image_size(), read_file(p.path).size());
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, PicturesOverTls,
                         ::testing::Values(BinaryMode::INLINE, BinaryMode::MTOM, BinaryMode::MIME),
                         [](const ::testing::TestParamInfo<BinaryMode>& i) {
                             return std::string(i.param == BinaryMode::INLINE ? "Inline"
                                                : i.param == BinaryMode::MTOM ? "Mtom"
                                                                              : "Mime");
                         });

// An answer of many TLS records, read in pieces of the record layer's size, arrives whole.
TEST_P(PicturesOverTls, ALargeFileArrivesByteForByte) {
    // 3 MiB, or 3145728 bytes. A TLS record holds at most 16384 bytes of content, so the file
    // alone needs at least 192 records, whatever the transfer form adds around it.
    constexpr unsigned long long kSize = 3u << 20;
    add(document("big", 1));
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        device().binary_mode = GetParam();
        // Makes the simulator send a file of this length, whose bytes large_job_file() reproduces
        // for the comparison.
        device().job_file_size = kSize;
    }
    const unsigned id = prepare("big", IMAGE_TYPE_PDF, FILE_SEPARATION_OFF);
    const auto o = one(t.client.call<&MfpSoapClient::service_start_download>(id));
    ASSERT_NE(o, nullptr) << "no result";
    ASSERT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
    const Picture p(*o);
    // A plain comparison inside EXPECT_TRUE, as EXPECT_EQ would print both 3 MiB strings on a
    // failure; the path is enough to find the file.
    EXPECT_TRUE(read_file(p.path) == sim::large_job_file(kSize, 0)) << p.path;
}

// The io time-out of a stored-data file bounds the wait for its next byte, not the answer
// as a whole: a file that keeps coming on a slow link arrives however long it takes, one
// that stops coming fails within the time-out and leaves no file.
TEST_F(Pictures, AFileThatKeepsComingIsNotCutOffByTheTimeOut) {
    constexpr unsigned long long kSize = 256u << 10;
    add(document("slow", 1));
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        device().job_file_size = kSize;
    }
    // The second value is the io time-out, in seconds. The two paces below lie on either side of
    // it: 80 ms between pieces never reaches it, 3000 ms does.
    t.client.set_timeouts(5, 1);
    struct Case {
        const char* what;
        std::chrono::milliseconds pace;  // between two pieces of 8 KiB
        bool arrives;
    } cases[] = {
        // 32 pieces, 2.5 s in all: more than the time-out as a whole, never 1 s without a byte.
        {"moving", std::chrono::milliseconds(80), true},
        {"stalled", std::chrono::milliseconds(3000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned id = prepare("slow", IMAGE_TYPE_PDF, FILE_SEPARATION_OFF);
        Fault slow;
        slow.pace = c.pace;
        slow.pace_bytes = 8 << 10;
        // The fault is used up by one answer, so it is scripted anew for each case. It is tied to
        // the start request, which leaves the prepare step at full speed.
        slow.times = 1;
        t.sim.script_fault("start_downloading_data", slow);
        // The time is taken for the failure message only; the test sets no bound on it, so a slow
        // machine does not fail it.
        const auto began = std::chrono::steady_clock::now();
        const auto o = one(t.client.call<&MfpSoapClient::service_start_download>(id));
        const auto took = std::chrono::steady_clock::now() - began;
        ASSERT_NE(o, nullptr) << "no result";
        if (c.arrives) {
            ASSERT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg() << " after "
                << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
            const Picture p(*o);
            EXPECT_TRUE(read_file(p.path) == sim::large_job_file(kSize, 0)) << p.path;
            // The file of the good case is removed so that the check after the branches means the
            // same for both: nothing else lies in the directory, and the stalled case then starts
            // with an empty one.
            std::remove(p.path.c_str());
        } else {
            // A stalled answer ends as a SOAP error result and not as a missing one: the request
            // still reports back.
            EXPECT_EQ(o->get_result_code(), RESULT_SOAP_ERROR) << o->get_error_msg();
        }
        EXPECT_TRUE(dir.entries().empty()) << "a file was left: " << dir.entries().size();
        t.sim.release_delays();
    }
}

// A host that asks while a file arrives sees its answer come: the bytes so far grow up to the
// length the answer's head announced; once the request has ended, or before it runs, nothing
// is running.
TEST_F(Pictures, ATransferShowsHowFarItsAnswerHasCome) {
    constexpr unsigned long long kSize = 256u << 10;
    add(document("slow", 1));
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        device().job_file_size = kSize;
    }
    const unsigned id = prepare("slow", IMAGE_TYPE_PDF, FILE_SEPARATION_OFF);
    Fault slow;
    // 256 KiB in pieces of 16 KiB are 16 pieces, about 600 ms in all, which leaves room for many
    // samples at the 10 ms rhythm of the loop below.
    slow.pace = std::chrono::milliseconds(40);
    slow.pace_bytes = 16 << 10;
    slow.times = 1;
    t.sim.script_fault("start_downloading_data", slow);
    // An id that no request has been given yet, so this is the answer for an unknown request.
    EXPECT_FALSE(t.client.get_transfer_progress(12345).running);

    auto pending = t.client.call<&MfpSoapClient::service_start_download>(id);
    // The future is taken here instead of using one(), because this thread must stay free to ask
    // for the progress while the transfer runs.
    auto ended = pending.future();
    const int request = pending.request_id();
    ASSERT_GT(request, 0);
    std::vector<TransferProgress> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The short wait does two jobs: it paces the sampling and it notices the end. The deadline
    // keeps a hanging transfer from holding the loop forever.
    while (ended.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
        const TransferProgress p = t.client.get_transfer_progress(request);
        // Samples from before the first byte are left out, since the checks below compare the
        // bytes received with the announced length.
        if (p.running && p.received > 0) seen.push_back(p);
    }
    // Had the loop ended by its deadline, get() would block; this check ends the test instead.
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    const auto o = ended.get();
    ASSERT_NE(o.result(), nullptr);
    ASSERT_EQ(o.result()->get_result_code(), RESULT_SUCCESS) << o.result()->get_error_msg();
    EXPECT_FALSE(t.client.get_transfer_progress(request).running);

    // The answer leaves in 16 KiB pieces 40 ms apart: it was seen part way more than once.
    ASSERT_GE(seen.size(), 3u);
    size_t part_way = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].request_id, request);
        EXPECT_GE(seen[i].announced, kSize);  // the file and its envelope
        EXPECT_LE(seen[i].received, seen[i].announced);
        if (i > 0) {
            // Equal neighbours are allowed: sampling every 10 ms sees the same count several times
            // while a piece is 40 ms away.
            EXPECT_GE(seen[i].received, seen[i - 1].received);
        }
        if (seen[i].received < seen[i].announced) ++part_way;
    }
    // Samples at the full length alone would satisfy the other checks, so at least two must lie
    // before the end to show that the progress is live.
    EXPECT_GE(part_way, 2u);
    std::remove(Picture(*o.result()).path.c_str());
}

TEST_F(Pictures, ThumbnailAnswersWithoutUsablePicturesGiveOneFailedResultAndNoFile) {
    // The cases cover nothing at all, one document over the limit of 1024, and a gap in the middle
    // of an otherwise good answer.
    struct Case {
        const char* what;
        int documents;
        bool one_without_picture;
    } cases[] = {{"an empty box", 0, false},
                 {"more than 1024 documents", 1025, false},
                 {"an entry without its picture", 3, true}};
    for (BinaryMode mode : {BinaryMode::INLINE, BinaryMode::MTOM, BinaryMode::MIME})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(static_cast<int>(mode));
            device().binary_mode = mode;
            {
                std::lock_guard<std::mutex> lock(device().mutex);
                // The same box serves all nine rounds, three forms with three cases each, so what
                // the round before left in it is cleared.
                device().documents_of(kWireUser, kPictureBox)->clear();
            }
            for (int i = 0; i < c.documents; ++i) add(document("d" + std::to_string(i), 1));
            // d1 stands between d0 and d2, which do have pictures. One missing picture fails the
            // whole answer: neither of the others gives a result or a file.
            if (c.one_without_picture) device().pictures_missing = {"d1"};
            const auto got =
                series(t.client.call<&MfpSoapClient::service_doc_get_thumbnail>(box()));
            // Reset as soon as the answer is in, so that the following rounds start with all
            // pictures present again.
            device().pictures_missing.clear();
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0]->get_result_code(), RESULT_SOAP_ERROR);
            // Code 0 together with the text "no data" marks a failure found by the library, as
            // opposed to an error code named by the device.
            EXPECT_EQ(static_cast<int>(got[0]->get_error_code()), 0);
            EXPECT_STREQ(got[0]->get_error_msg(), "no data");
            EXPECT_TRUE(dir.entries().empty());
        }
}

// A cancel meets a request in the queue (which drops it), at the start of its route (a result
// with code 1 comes first, then the pictures all the same) or while it runs (which does not stop
// it). Which one it meets is a race: every outcome must be one of these, whole.
TEST_F(Pictures, ACancelNeverCutsASeriesShort) {
    add(document("a", 1));
    add(document("b", 1));
    // These counts are printed and not checked, because how the cancels spread over the three
    // stages depends on the machine.
    int dropped = 0, announced = 0, ran = 0;
    for (int i = 0; i < 200; ++i) {
        auto call = t.client.call<&MfpSoapClient::service_doc_get_thumbnail>(box());
        std::future<Outcome<ResultInfo_Thumbnail>> ended = call.future();
        ASSERT_GT(call.request_id(), 0);
        // Later and later, so that the cancel meets the request at each of its stages.
        std::this_thread::sleep_for(std::chrono::microseconds(5 * i));
        t.client.cancel_request(call.request_id());
        ASSERT_EQ(ended.wait_for(SimClient::kWait), std::future_status::ready);
        const auto got = ended.get().results;
        // A request dropped from the queue ends without any result, not even one that tells of the
        // cancel.
        if (got.empty()) {
            ++dropped;
            continue;
        }
        size_t first = 0;
        if (got[0]->get_result_code() == RESULT_CANCEL) {
            ++announced;
            expect_no_picture(*got[0]);
            // The cancel notice takes index 0, so the pictures begin at 1. With two documents the
            // series is then three long, otherwise two.
            first = 1;
        } else {
            ++ran;
        }
        // Whatever the cancel met, once a request runs both pictures must come, in the device's
        // order and successful.
        ASSERT_EQ(got.size() - first, 2u);
        EXPECT_EQ(Picture(*got[first]).name, "a");
        EXPECT_EQ(Picture(*got[first + 1]).name, "b");
        for (size_t k = first; k < got.size(); ++k)
            EXPECT_EQ(got[k]->get_result_code(), RESULT_SUCCESS);
    }
    std::printf("cancel met the request: in the queue %d, at its start %d, while it ran %d\n",
                dropped, announced, ran);
}

// The route's first line is written after the worker took the request and before it looks at
// the cancel flag: a cancel from that line meets the request just before its route starts.
TEST_F(Pictures, ARequestCancelledAsItsRouteStartsReportsTheCancelThenItsPictures) {
    add(document("a", 1));
    add(document("b", 1));
    // Request ids count up: the thumbnail request will be the one after this one.
    const Outcome<ResultInfo_BoxInfo> before =
        t.wait(t.client.call<&MfpSoapClient::service_get_pollingbox_information>());
    ASSERT_GT(before.request_id, 0) << before.refusal;
    // The id has to be known before the call, because the cancel may fire before call() has
    // returned it. This holds as long as no other request is made in between; the check after the
    // call confirms the guess.
    const int expected = before.request_id + 1;
    // Calls the lambda when the given text passes through the log stream. The cancel is thus
    // issued at the moment the line is written, which gives a fixed order where the test above
    // relies on timing.
    ActOnLine cancel_at_start("SoapThread::get_thumbnail()",
                              [&] { t.client.cancel_request(expected); });
    std::ostream out(&cancel_at_start);
    t.client.append_log_output(&out);
    auto call = t.client.call<&MfpSoapClient::service_doc_get_thumbnail>(box());
    std::future<Outcome<ResultInfo_Thumbnail>> ended = call.future();
    // If the guess were wrong, the cancel would have gone to some other id and the checks below
    // would fail for a misleading reason.
    ASSERT_EQ(call.request_id(), expected);
    ASSERT_EQ(ended.wait_for(SimClient::kWait), std::future_status::ready);
    const auto got = ended.get().results;
    // The client holds a pointer to a stream that lives in this function, so the stream is taken
    // off before it ends.
    t.client.remove_log_output(&out);

    // The cancel notice and then the two pictures: a cancel at this stage is announced but does
    // not stop the request.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0]->get_result_code(), RESULT_CANCEL);
    expect_no_picture(*got[0]);
    EXPECT_EQ(Picture(*got[1]).name, "a");
    EXPECT_EQ(Picture(*got[2]).name, "b");
    EXPECT_EQ(got[1]->get_result_code(), RESULT_SUCCESS);
    EXPECT_EQ(log.count_message("SoapThread::get_thumbnail() Cancel"), 1);
}

TEST_F(Pictures, AnEmptyDownloadDirectoryWritesIntoTheCurrentOne) {
    add(document("here", 1));
    t.client.set_download_dir("");
    // The working directory belongs to the whole process, so it is remembered here and restored
    // after the call for the tests that follow.
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    // The temporary directory becomes the current one, so the file written there can be checked
    // and is not left where the tests were started.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const auto o = one(t.client.call<&MfpSoapClient::service_doc_get_preview>(box(), "here", 1));
    ASSERT_NE(o, nullptr) << "no result";
    ASSERT_EQ(::chdir(before), 0);
    ASSERT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
    // An empty directory setting shows up in the path as "./", so the path stays relative to the
    // current directory.
    EXPECT_EQ(Picture(*o).path, "./USER_12_here_1.JPEG");
    EXPECT_EQ(dir.entries(), std::set<std::string>{"USER_12_here_1.JPEG"});
}

TEST_F(Pictures, HostileDocumentNamesStayInsideTheDownloadDirectory) {
    // The download directory is put one level inside another temporary directory. A name that
    // climbed out of it would leave an entry beside "out", where the check on parent finds it.
    TempDir parent;
    const std::string out = parent.file("out");
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    t.client.set_download_dir(out.c_str());
    // The last two names would collide if a slash were simply replaced by an underscore. Written
    // as %2F and %5C, a/b\c becomes a%2Fb%5Cc and a_b\c becomes a_b%5Cc, so both keep their file.
    for (const char* name : {"../../x", "/etc/x", "a/b\\c", "a_b\\c"}) add(document(name, 1));

    const auto got = series(t.client.call<&MfpSoapClient::service_doc_get_thumbnail>(box()));
    ASSERT_EQ(got.size(), 4u);
    for (const auto& o : got) EXPECT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
    EXPECT_EQ(parent.entries(), std::set<std::string>{"out"});
    // Each name keeps a file of its own.
    EXPECT_EQ(parent.entries(out), (std::set<std::string>{"USER_12_..%2F..%2Fx.JPEG",
                                                          "USER_12_%2Fetc%2Fx.JPEG",
                                                          "USER_12_a%2Fb%5Cc.JPEG",
                                                          "USER_12_a_b%5Cc.JPEG"}));

    // Job files get their names by a path without the box part, so the same name is tried there
    // too: ../../x turns into ..%2F..%2Fx, then the suffix _1 and the type.
    const unsigned id = prepare("../../x", IMAGE_TYPE_PDF, FILE_SEPARATION_OFF);
    const auto files = series(t.client.call<&MfpSoapClient::service_start_download>(id));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Picture(*files[0]).path, out + "/..%2F..%2Fx_1.PDF");
    EXPECT_EQ(parent.entries(), std::set<std::string>{"out"});
}

// Documents whose names are equal, or equal up to an embedded NUL (the wire ends a name
// there), each keep a file of their own: the later ones of an answer get a suffix in the
// answer's order, the same one each time the box is asked.
TEST_F(Pictures, EqualNamesKeepAFileEach) {
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        // A pointer into the device state, used only while the lock is held.
        auto* list = device().documents_of(kWireUser, kPictureBox);
        ASSERT_NE(list, nullptr);
        list->push_back(document("Twin", 1, 1000));
        list->push_back(document("Twin", 3, 2000));
        // The length is given because the text contains a NUL: 4 letters, the NUL and 4 more make
        // 9. Built from the literal alone, the string would end after "Twin" and be a plain
        // duplicate.
        list->push_back(document(std::string("Twin\0copy", 9), 2, 3000));
    }
    // The second round must give the same three paths, so the files are written over and their
    // number stays at three. A suffix chosen by looking at the files already present would fail
    // here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto got = series(t.client.call<&MfpSoapClient::service_doc_get_thumbnail>(box()));
        ASSERT_EQ(got.size(), 3u);
        std::set<std::string> paths;
        for (const auto& o : got) {
            ASSERT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
            const Picture p(*o);
            EXPECT_EQ(p.name, "Twin");
            // Each file is compared with the picture of its own result, which shows that equal
            // names did not write over each other within an answer.
            EXPECT_EQ(read_file(p.path), p.image) << p.path;
            paths.insert(p.path);
        }
        EXPECT_EQ(paths, (std::set<std::string>{dir.file("USER_12_Twin.JPEG"),
                                                dir.file("USER_12_Twin%~2.JPEG"),
                                                dir.file("USER_12_Twin%~3.JPEG")}));
        EXPECT_EQ(dir.entries().size(), 3u);
    }
}

TEST_F(Pictures, PollingPreviewNamesGoOutAsUtf8AndComeBackInTheHostsCodePage) {
    platform::set_host_code_page("CP932");
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        device().polling_documents.push_back(document(kMeetingUtf8, 2));
    }
    // Three forms of one name are in play: asked for in Shift_JIS, sent and filed in UTF-8, and
    // returned in Shift_JIS with the suffix _1.
    const auto o = one(
        t.client.call<&MfpSoapClient::service_get_pollingbox_document_preview>(kMeetingSjis, 2));
    ASSERT_NE(o, nullptr) << "no result";
    ASSERT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
    const auto sent = sent_requests(t.sim, "get_pollingbox_document_previewRequest");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text("document_name"), std::string(kMeetingUtf8));
    const Picture p(*o);
    EXPECT_EQ(p.name, std::string(kMeetingSjis) + "_1");
    EXPECT_EQ(p.box_type, BOX_TYPE_FAX_POLLING);
    // The file is named after the name as received, converted once.
    EXPECT_EQ(p.path, dir.file(std::string("FAX_POLLING__") + kMeetingUtf8 + "_1.JPEG"));
}

TEST_F(Pictures, PreparingNowIsAskedAgainUntilTheJobIsReady) {
    const Document scan = document("scan", 1);
    add(scan);
    // Two answers of "PREPARING_NOW", then the file: three start requests in all, checked below.
    // The prepare request must not be repeated, as that would set up a new job.
    device().download_preparing_answers = 2;
    const unsigned id = prepare("scan", IMAGE_TYPE_JPEG, FILE_SEPARATION_OFF);
    const auto got = series(t.client.call<&MfpSoapClient::service_start_download>(id));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->get_result_code(), RESULT_SUCCESS) << got[0]->get_error_msg();
    EXPECT_EQ(sent_requests(t.sim, "start_downloading_dataRequest").size(), 3u);
    EXPECT_EQ(sent_requests(t.sim, "prepare_downloading_dataRequest").size(), 1u);
    // With separation off the simulator counts the undivided file as page 0, while the library
    // still names it with the suffix _1.
    EXPECT_EQ(read_file(dir.file("scan_1.JPEG")), sim::job_file(scan, 0, 0, 0));
}

TEST_F(Pictures, AJobThatEndsWithoutAFileGivesOneEmptyResult) {
    // The scripted answer stands in for a job, so the id 5 need not have been prepared.
    t.sim.script_fault("start_downloading_data", device_result("ALL_GET_COMPLETE"));
    const auto got = series(t.client.call<&MfpSoapClient::service_start_download>(5));
    ASSERT_EQ(got.size(), 1u);
    // The end of a job without a file is no error: the one result is a success with no picture and
    // no path, and the log notes that there was nothing to save.
    EXPECT_EQ(got[0]->get_result_code(), RESULT_SUCCESS);
    EXPECT_TRUE(Picture(*got[0]).image.empty());
    EXPECT_EQ(Picture(*got[0]).path, "");
    EXPECT_TRUE(dir.entries().empty());
    EXPECT_EQ(log.count_message("ResultInfo_DownloadStatus::save_image_data() ... no data"), 1);
}

TEST_F(Pictures, ACancelledJobFailsWithTheStoredDataServicesMessage) {
    add(document("scan", 2));
    const unsigned id = prepare("scan", IMAGE_TYPE_PDF, FILE_SEPARATION_EACH_PAGE);
    // The job is cancelled after it was prepared and before its files are asked for, so the
    // failure appears at the start request.
    const auto cancelled = one(t.client.call<&MfpSoapClient::service_cancel_download>(id));
    ASSERT_NE(cancelled, nullptr) << "no result";
    EXPECT_EQ(cancelled->get_result_code(), RESULT_SUCCESS) << cancelled->get_error_msg();

    const auto o = one(t.client.call<&MfpSoapClient::service_start_download>(id));
    ASSERT_NE(o, nullptr) << "no result";
    EXPECT_EQ(o->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_EQ(static_cast<int>(o->get_error_code()), 7);
    EXPECT_STREQ(o->get_error_msg(), "JOB_CANCELED_ERROR");
    EXPECT_STREQ(o->get_fault_code(), "soapenv:Client");
    // The message comes from the result table, while the fault string names the request that
    // failed; a host that shows an error needs the former.
    EXPECT_STREQ(o->get_fault_string(), "start_downloading_dataRequest");
    EXPECT_TRUE(dir.entries().empty());

    // The preparation and the cancel read their results in the same table: in the box
    // service's, 3 and 6 would read INTERNAL_ERROR and BOX_NOT_FOUND_ERROR.
    const auto unknown_job = one(t.client.call<&MfpSoapClient::service_cancel_download>(id + 1000));
    ASSERT_NE(unknown_job, nullptr) << "no result";
    EXPECT_EQ(unknown_job->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_EQ(static_cast<int>(unknown_job->get_error_code()), 3);
    EXPECT_STREQ(unknown_job->get_error_msg(), "INVALID_OPERATION_ID_ERROR");
    const auto no_file = one(t.client.call<&MfpSoapClient::service_prepare_download>(
        box(), IMAGE_TYPE_PDF, "no such document", BOX_TYPE_USER, FILE_SEPARATION_OFF,
        COLOR_SELECTION_AUTO));
    ASSERT_NE(no_file, nullptr) << "no result";
    EXPECT_EQ(no_file->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_EQ(static_cast<int>(no_file->get_error_code()), 6);
    EXPECT_STREQ(no_file->get_error_msg(), "FILE_NOT_FOUND_ERROR");
}

TEST_F(Pictures, FilesThatCameBeforeALaterFailureAreKeptAndDelivered) {
    add(document("scan", 3));
    const unsigned id = prepare("scan", IMAGE_TYPE_TIFF, FILE_SEPARATION_EACH_PAGE);
    // The job has three pages. The first request passes, the second gets the error, and the third
    // page is not asked for: two results, a success and then the failure.
    t.sim.script_fault("start_downloading_data", device_result("INTERNAL_ERROR", 1));

    const auto got = series(t.client.call<&MfpSoapClient::service_start_download>(id));

    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]->get_result_code(), RESULT_SUCCESS);
    EXPECT_EQ(Picture(*got[0]).path, dir.file("scan_1.TIFF"));
    EXPECT_EQ(got[1]->get_result_code(), RESULT_SOAP_ERROR);
    EXPECT_EQ(static_cast<int>(got[1]->get_error_code()), 1);
    EXPECT_STREQ(got[1]->get_error_msg(), "INTERNAL_ERROR");
    // The failure does not undo what was delivered: the file of the first page stays, and no
    // partial second file appears.
    EXPECT_EQ(dir.entries(), std::set<std::string>{"scan_1.TIFF"});
}

TEST_F(Pictures, PrepareSendsTheJobAsTheDeviceExpectsIt) {
    platform::set_host_code_page("CP932");
    add(document(kMeetingUtf8, 2));
    // Settings that differ from the defaults of prepare(), and a name in the host's code page, so
    // that each value checked below had to be carried over from the call.
    prepare(kMeetingSjis, IMAGE_TYPE_PDF, FILE_SEPARATION_EACH_PAGE,
            COLOR_SELECTION_AUTO_GRAYSCALE);
    const auto sent = sent_requests(t.sim, "prepare_downloading_dataRequest");
    ASSERT_EQ(sent.size(), 1u);
    // Compares the names of the child elements as a sequence, so their order on the wire is
    // checked along with their presence.
    EXPECT_EQ(sent[0].children(), (std::vector<std::string>{"identification_information",
                                                            "file_name", "type",
                                                            "color_selection",
                                                            "file_separation"}));
    EXPECT_EQ(sent[0].text("identification_information/type"), "USER");
    EXPECT_EQ(sent[0].text("identification_information/indicator/box_number"), "12");
    // The password does belong in this request; what TearDown() forbids is its appearance in the
    // log.
    EXPECT_EQ(sent[0].text("identification_information/password"), std::string(kBoxPass));
    EXPECT_EQ(sent[0].text("file_name"), std::string(kMeetingUtf8));
    EXPECT_EQ(sent[0].text("type"), "PDF");
    EXPECT_EQ(sent[0].text("color_selection"), "AUTO_GRAYSCALE");
    EXPECT_EQ(sent[0].text("file_separation"), "EACH_PAGE");
}

TEST_F(Pictures, CallsOutsideTheirRangesAreRefusedWithTheirReason) {
    // A polling box has neither number nor password, and its thumbnails have a call of their own,
    // so the general call refuses this handle.
    const BoxHandle polling(BOX_TYPE_FAX_POLLING, "", "");
    const struct {
        const char* what;
        // The calls are made directly and not through t.client.call, because a refusal is a return
        // value of -1 given at once, with no request behind it to wait for.
        std::function<int()> call;
        // The exact log text, spaces included. The inner brackets hold the parameter name or the
        // value passed: an empty name shows as [], a null one as [(null)].
        const char* line;
    } cases[] = {
        {"thumbnail of the polling box", [&] { return t.client.service_doc_get_thumbnail(polling); },
         "Invalid parameter [[BoxType] -  value is invalid]"},
        {"preview without name", [&] { return t.client.service_doc_get_preview(box(), "", 1); },
         "Invalid parameter [[] - Is Null.]"},
        {"PNG download",
         [&] {
             return t.client.service_prepare_download(box(), IMAGE_TYPE_PNG, "a", BOX_TYPE_USER,
                                                      FILE_SEPARATION_OFF,
                                                      COLOR_SELECTION_AUTO);
         },
         "Invalid parameter [[ImageType] -  value is invalid]"},
        {"separation out of range",
         [&] {
             return t.client.service_prepare_download(box(), IMAGE_TYPE_PDF, "a", BOX_TYPE_USER,
                                                      static_cast<FILE_SEPARATION_TYPE>(2),
                                                      COLOR_SELECTION_AUTO);
         },
         "Invalid parameter [[FileSeparation] -  value is invalid]"},
        {"colour out of range",
         [&] {
             return t.client.service_prepare_download(box(), IMAGE_TYPE_PDF, "a", BOX_TYPE_USER,
                                                      FILE_SEPARATION_OFF,
                                                      static_cast<COLOR_SELECTION_TYPE>(6));
         },
         "Invalid parameter [[ColorSelection] -  value is invalid]"},
        {"download without file name",
         [&] {
             return t.client.service_prepare_download(box(), IMAGE_TYPE_PDF, nullptr,
                                                      BOX_TYPE_USER, FILE_SEPARATION_OFF,
                                                      COLOR_SELECTION_AUTO);
         },
         "Invalid parameter [[(null)] - Is Null.]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases share a line of the same pattern, so the log is emptied to make the count
        // below speak for this case alone.
        log.clear();
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(log.count_message(c.line), 1) << log.text();
    }
}

TEST_F(Pictures, AStopEndsADownloadTheDeviceKeepsPreparing) {
    add(document("scan", 1));
    // Far more than the library will ask, so the device does not become ready by itself during the
    // test.
    device().download_preparing_answers = 1000000;
    const unsigned id = prepare("scan", IMAGE_TYPE_JPEG, FILE_SEPARATION_OFF);
    // Long enough that the stop most likely meets the worker while it waits between two questions.
    // Giving up by itself would take 200 waits of 200 ms, about 40 s, which the bound of 10 s
    // below excludes as the reason for the end.
    t.client.set_download_check_interval_msec(200);
    t.client.service_start_download(id);
    // Two requests on the wire show that the worker is inside the repeat loop; a stop before that
    // would test something else.
    ASSERT_TRUE(eventually([&] {
        return sent_requests(t.sim, "start_downloading_dataRequest").size() >= 2;
    }));
    const auto begun = std::chrono::steady_clock::now();
    t.client.stop_service();
    // A generous bound, for a hang only: the worker's own stop waits five seconds at most.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10));
    // The worker has to end by itself. This line would mean that the stop ran out of patience and
    // ended the thread by force.
    EXPECT_EQ(log.count_message("SoapThread::stop() can't stop ...### KILL SOAP-THREAD!!! ###"), 0);
}

TEST_F(Pictures, TheTransferLimitBoundsPictureAnswers) {
    add(document("big", 1));
    // A limit smaller than the preview's answer with its envelope, so the transfer is broken off
    // on the way.
    t.client.set_transfer_limit(200);
    const auto o = one(t.client.call<&MfpSoapClient::service_doc_get_preview>(box(), "big", 1));
    ASSERT_NE(o, nullptr) << "no result";
    // Which failure code it is remains open here; what counts is that a cut answer is no success
    // and leaves no partial file.
    EXPECT_NE(o->get_result_code(), RESULT_SUCCESS);
    EXPECT_TRUE(dir.entries().empty());
    // Other answers keep their own limit.
    const auto info = one(t.client.call<&MfpSoapClient::service_box_get_info>(box()));
    ASSERT_NE(info, nullptr) << "no result";
    EXPECT_EQ(info->get_result_code(), RESULT_SUCCESS) << info->get_error_msg();
}

TEST_F(Pictures, APictureThatCannotBeWrittenFailsItsResult) {
    add(document("a", 1));
    add(document("b", 1));
    // The parent directories do not exist and are not created, so opening the file fails.
    t.client.set_download_dir(dir.file("no/such/dir").c_str());
    const auto got = series(t.client.call<&MfpSoapClient::service_doc_get_thumbnail>(box()));
    // A file that cannot be written fails its own result only, so both documents still report.
    // Compare the "no data" failures, where one result stands for the whole answer.
    ASSERT_EQ(got.size(), 2u);
    for (const auto& o : got) {
        // An exception code rather than RESULT_SOAP_ERROR: the device's answer was good, the
        // failure is on the local side.
        EXPECT_EQ(o->get_result_code(), RESULT_EXCEPTION);
        EXPECT_NE(std::string(o->get_error_msg()).find("file not written: "), std::string::npos)
            << o->get_error_msg();
        EXPECT_EQ(Picture(*o).path, "");
    }
    const auto preview = one(t.client.call<&MfpSoapClient::service_doc_get_preview>(box(), "a", 1));
    ASSERT_NE(preview, nullptr) << "no result";
    EXPECT_EQ(preview->get_result_code(), RESULT_EXCEPTION);
    EXPECT_EQ(log.count_message("SoapThread::download_document() NG"), 1);
}

// The device names the picture type of each preview; the result and its file keep it.
TEST_F(Pictures, APreviewKeepsThePictureTypeTheDeviceNames) {
    const struct {
        int code;  // the box service's FILE_TYPE
        IMAGE_TYPE type;
        const char* extension;
    } cases[] = {{0, IMAGE_TYPE_JPEG, "JPEG"}, {1, IMAGE_TYPE_TIFF, "TIFF"},
                 {2, IMAGE_TYPE_PDF, "PDF"},   {3, IMAGE_TYPE_XPS, "XPS"},
                 {4, IMAGE_TYPE_CODED_PDF, "CODED_PDF"}, {5, IMAGE_TYPE_PNG, "PNG"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        // The extension is part of the name because the documents gather in one box over the loop,
        // and each preview must find its own.
        Document d = document(std::string("page") + c.extension, 2);
        d.picture_type = c.code;
        add(d);
        const auto o =
            one(t.client.call<&MfpSoapClient::service_doc_get_preview>(box(), d.name.c_str(), 2));
        ASSERT_NE(o, nullptr) << "no result";
        ASSERT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
        const Picture p(*o);
        EXPECT_EQ(p.type, c.type);
        // For the coded PDF, for example, this gives USER_12_pageCODED_PDF_1.CODED_PDF: the type's
        // name is used as the extension in full.
        EXPECT_EQ(p.path, dir.file("USER_12_" + d.name + "_1." + c.extension));
        EXPECT_EQ(read_file(p.path), sim::preview_of(d, 2));
    }
}

// A device that never ends "PREPARING_NOW" is asked again a bounded number of times; then the
// download fails with that answer and writes nothing.
TEST_F(Pictures, ADeviceThatKeepsPreparingIsGivenUpOn) {
    add(document("scan", 1));
    device().download_preparing_answers = 1000000;
    // The bound is 200 repeats, so the waits add up to about 0.2 s here instead of 2 s with the
    // fixture's 10 ms.
    t.client.set_download_check_interval_msec(1);
    const unsigned id = prepare("scan", IMAGE_TYPE_JPEG, FILE_SEPARATION_OFF);
    const auto o = one(t.client.call<&MfpSoapClient::service_start_download>(id));
    ASSERT_NE(o, nullptr) << "no result";
    EXPECT_EQ(o->get_result_code(), RESULT_SOAP_ERROR);
    // The device's own last answer is passed on, with its code from the stored-data table, so a
    // host can tell this failure from a job that went wrong.
    EXPECT_EQ(static_cast<int>(o->get_error_code()), 8);
    EXPECT_STREQ(o->get_error_msg(), "PREPARING_NOW");
    // The first answer and 200 more.
    EXPECT_EQ(sent_requests(t.sim, "start_downloading_dataRequest").size(), 201u);
    EXPECT_TRUE(dir.entries().empty());
}

// A job brings at most 1024 files: those are delivered and written, then the job fails.
TEST_F(Pictures, AJobOfMoreThan1024FilesDeliversTheFirst1024ThenFails) {
    // One page over the bound, each page becoming a file of its own.
    add(document("many", 1025));
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        // Sixteen bytes a file keep a run of more than a thousand transfers short.
        device().job_file_size = 16;
    }
    const unsigned id = prepare("many", IMAGE_TYPE_JPEG, FILE_SEPARATION_EACH_PAGE);
    const auto got = series(t.client.call<&MfpSoapClient::service_start_download>(id));
    ASSERT_EQ(got.size(), 1025u);
    for (size_t i = 0; i < 1024; ++i) {
        SCOPED_TRACE(i);
        // An ASSERT, so that a general failure stops at the first file and does not repeat itself
        // a thousand times.
        ASSERT_EQ(got[i]->get_result_code(), RESULT_SUCCESS) << got[i]->get_error_msg();
        ASSERT_EQ(Picture(*got[i]).name, "many_" + std::to_string(i + 1));
    }
    EXPECT_EQ(got[1024]->get_result_code(), RESULT_SOAP_ERROR);
    // The failure is the library's bound, not the device's last answer (ALL_GET_COMPLETE).
    EXPECT_EQ(static_cast<int>(got[1024]->get_error_code()), 0);
    EXPECT_STREQ(got[1024]->get_error_msg(), "no data");
    EXPECT_EQ(Picture(*got[1024]).path, "");
    // The file over the bound is still asked for, as the library learns only from that answer that
    // the job has more; it is neither written nor delivered.
    EXPECT_EQ(sent_requests(t.sim, "start_downloading_dataRequest").size(), 1025u);
    EXPECT_EQ(dir.entries().size(), 1024u);
    EXPECT_EQ(read_file(dir.file("many_1024.JPEG")), sim::large_job_file(16, 1024));
}

// Without an engine nothing runs the picture flows: every picture request still gets exactly
// one result, in order, before the request after it.
TEST(PicturesWithoutEngine, EachRequestGetsItsOneResult) {
    // Declared before the client, so it is destroyed after it: the callback handed over below must
    // not outlive the collector.
    corvane_test::OutcomeCollector results;
    MfpSoapClient client;
    ASSERT_TRUE(client.set_server("127.0.0.1", false));
    client.set_callback(results.callback());
    // Chosen before start_service(), so the worker starts without an engine. No simulator is
    // needed, and the address above is just a valid setting.
    client.set_soap_toolkit("none");
    ASSERT_TRUE(client.start_service(1));
    const BoxHandle user(BOX_TYPE_USER, "12", kBoxPass);
    // The elements of a braced list are evaluated from left to right, so ids holds the requests in
    // the order they were made. The last one is no picture request and marks the end of the queue.
    const std::vector<int> ids = {client.service_doc_get_thumbnail(user),
                                  client.service_get_pollingbox_document_thumbnail(),
                                  client.service_start_download(5),
                                  client.service_doc_get_preview(user, "a", 1),
                                  client.service_get_pollingbox_information()};
    const bool all = results.wait_for(ids.size(), std::chrono::seconds(10));
    // Anything delivered twice would have come by the time the last request is answered.
    client.stop_service();
    // Checked after the service was stopped, so that no callback arrives any more while the
    // results are read.
    ASSERT_TRUE(all);
    const std::vector<corvane_test::Seen> got = results.outcomes();
    ASSERT_EQ(got.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        // Equal ids at equal positions, together with the equal sizes, prove one result for each
        // request and no overtaking.
        EXPECT_EQ(got[i].req_id, ids[i]);
        EXPECT_EQ(got[i].code, RESULT_NO_ENGINE);
    }
}

// A fax confidential-reception box: its thumbnails and previews carry its type and number and
// the record of a fax document.
TEST_F(Pictures, FaxBoxPicturesCarryTheFaxBoxAndAFaxRecord) {
    // The simulator's number for this kind of box, which the library calls
    // BOX_TYPE_FAX_CONFIDENTIAL_RX.
    constexpr int kWireFax = 1;
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        // Built by hand because add_box() makes user boxes only. No password is set, which matches
        // the empty one in the handle below.
        sim::Box b;
        b.type = kWireFax;
        b.number = 3;
        b.name = "Faxes";
        device().boxes.push_back(b);
    }
    const Document fax = document("fax01", 2);
    ASSERT_TRUE(device().add_document(kWireFax, 3, fax));
    const BoxHandle handle(BOX_TYPE_FAX_CONFIDENTIAL_RX, "3", "");

    const auto thumbs = series(t.client.call<&MfpSoapClient::service_doc_get_thumbnail>(handle));
    const auto preview =
        one(t.client.call<&MfpSoapClient::service_doc_get_preview>(handle, "fax01", 2));
    ASSERT_NE(preview, nullptr) << "no result";

    ASSERT_EQ(thumbs.size(), 1u);
    // Thumbnail and preview results are different types, so both are cast to their common base to
    // go through one loop with the same checks.
    for (const ImageResult* o : {static_cast<const ImageResult*>(thumbs[0].get()),
                                 static_cast<const ImageResult*>(preview.get())}) {
        ASSERT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
        const Picture p(*o);
        EXPECT_EQ(p.box_type, BOX_TYPE_FAX_CONFIDENTIAL_RX);
        EXPECT_EQ(p.box_no, "3");
        EXPECT_TRUE(p.fax_doc);
    }
    // The same pattern as for user boxes, with the fax type in front: FAX_CONFIDENTIAL_RX, 3, then
    // fax01, and the suffix _1 for the preview only.
    EXPECT_EQ(Picture(*thumbs[0]).path, dir.file("FAX_CONFIDENTIAL_RX_3_fax01.JPEG"));
    EXPECT_EQ(read_file(Picture(*thumbs[0]).path), sim::thumbnail_of(fax));
    EXPECT_EQ(Picture(*preview).path, dir.file("FAX_CONFIDENTIAL_RX_3_fax01_1.JPEG"));
    EXPECT_EQ(read_file(Picture(*preview).path), sim::preview_of(fax, 2));
}

// A user box preview asked for by a name in the host's code page goes out in UTF-8, as the
// listing names the document; a UTF-8 name goes out as it is.
TEST_F(Pictures, UserBoxPreviewNamesGoOutAsUtf8) {
    platform::set_host_code_page("CP932");
    add(document(kMeetingUtf8, 1));
    for (const char* asked : {kMeetingSjis, kMeetingUtf8}) {
        // Compares addresses, not text, which works because the loop goes over these two arrays
        // themselves.
        SCOPED_TRACE(asked == kMeetingSjis ? "host code page" : "UTF-8");
        const auto o = one(t.client.call<&MfpSoapClient::service_doc_get_preview>(box(), asked, 1));
        ASSERT_NE(o, nullptr) << "no result";
        ASSERT_EQ(o->get_result_code(), RESULT_SUCCESS) << o->get_error_msg();
        // Whichever form was asked for, the result's name is UTF-8. Previews of the polling box
        // differ here: theirs come back in the host's code page.
        EXPECT_EQ(Picture(*o).name, std::string(kMeetingUtf8) + "_1");
    }
    const auto sent = sent_requests(t.sim, "get_document_previewRequest");
    ASSERT_EQ(sent.size(), 2u);
    // Both requests must look alike on the wire: the Shift_JIS name was converted, and the UTF-8
    // name was not converted a second time.
    for (const auto& s : sent) EXPECT_EQ(s.text("document_name"), std::string(kMeetingUtf8));
}
