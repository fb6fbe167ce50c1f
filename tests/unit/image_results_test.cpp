// The picture results on their own: how their files are named, written and replaced, and that
// no name the device sends takes a file out of the download directory.
#include <gtest/gtest.h>

#include <corvane/corvane.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/item_store.h"
#include "services/image/image_access.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "unit/xml_fixture.h"

using namespace corvane;
using corvane_test::LogCapture;
using corvane_test::read_file;
using corvane_test::TempDir;
using corvane_test::Xml;

namespace {

RequestInfo thumbnail_request() { return RequestInfo(SID_GET_DOCUMENT_THUMBNAIL, 1, "127.0.0.1", false); }

// A thumbnail of `name` in user box 12 holding `bytes`, as the flow hands it over.
void give_picture(ImageResult& result, const std::string& name, const std::string& bytes,
                  IMAGE_TYPE type = IMAGE_TYPE_JPEG, const std::string& stem = std::string()) {
    result.set_box_path(BoxPath(BOX_TYPE_USER, "12"));
    result.set_doc_info(std::make_unique<UserDocInfo>());
    result.set_docname(name.c_str());
    detail::Item item;
    item.type = type;
    item.image = ImageData::copy_of(bytes.data(), static_cast<unsigned>(bytes.size()));
    detail::ImageResultAccess::take(result, item);
    if (!stem.empty()) detail::ImageResultAccess::set_file_stem(result, stem);
}

}  // namespace

TEST(PictureFile, IsWrittenWholeUnderTheBoxAndDocumentNameWithMode0644) {
    TempDir dir;
    RequestInfo request = thumbnail_request();
    ResultInfo_Thumbnail result(request, RESULT_SUCCESS);
    const std::string bytes("\xff\xd8\x00jpeg\x00bytes\xff\xd9", 14);
    give_picture(result, "scan01", bytes);

    ASSERT_TRUE(result.save_image_data(dir.path().c_str()));

    const std::string expected = dir.file("USER_12_scan01.JPEG");
    EXPECT_EQ(result.get_local_file_path(), expected);
    EXPECT_EQ(read_file(expected), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Only the file itself: the temporary name it was written under is gone.
    EXPECT_EQ(dir.entries(), std::set<std::string>{"USER_12_scan01.JPEG"});
    // The picture stays with the result.
    EXPECT_EQ(std::string(result.get_image(), result.get_image_size()), bytes);
}

TEST(PictureFile, ReplacesAnExistingFileAndALinkPlantedUnderItsName) {
    TempDir dir;
    TempDir elsewhere;
    const std::string target = elsewhere.file("victim");
    { std::ofstream(target) << "keep me"; }
    ASSERT_EQ(::symlink(target.c_str(), dir.file("USER_12_a.PNG").c_str()), 0);
    { std::ofstream(dir.file("USER_12_b.PNG")) << "an older, longer picture of b"; }

    RequestInfo request = thumbnail_request();
    ResultInfo_Thumbnail a(request, RESULT_SUCCESS), b(request, RESULT_SUCCESS);
    give_picture(a, "a", "new a", IMAGE_TYPE_PNG);
    give_picture(b, "b", "new b", IMAGE_TYPE_PNG);
    ASSERT_TRUE(a.save_image_data(dir.path().c_str()));
    ASSERT_TRUE(b.save_image_data(dir.path().c_str()));

    EXPECT_EQ(read_file(dir.file("USER_12_a.PNG")), "new a");
    EXPECT_EQ(read_file(dir.file("USER_12_b.PNG")), "new b");
    EXPECT_EQ(read_file(target), "keep me");
}

TEST(PictureFile, AnEmptyDirectoryMeansTheCurrentOne) {
    TempDir dir;
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    RequestInfo request = thumbnail_request();
    ResultInfo_Thumbnail result(request, RESULT_SUCCESS);
    give_picture(result, "here", "bytes");
    const bool saved = result.save_image_data("");
    const std::string path = result.get_local_file_path();
    ASSERT_EQ(::chdir(before), 0);
    ASSERT_TRUE(saved);
    EXPECT_EQ(path, "./USER_12_here.JPEG");
    EXPECT_EQ(read_file(dir.file("USER_12_here.JPEG")), "bytes");
}

TEST(PictureFile, WithoutPictureOrWritableDirectoryNothingIsKept) {
    LogCapture log;
    TempDir dir;
    RequestInfo request = thumbnail_request();
    ResultInfo_Thumbnail empty(request, RESULT_SUCCESS);
    EXPECT_FALSE(empty.save_image_data(dir.path().c_str()));
    EXPECT_EQ(log.count_message("ResultInfo_Thumbnail::save_image_data() ... no data"), 1);
    EXPECT_STREQ(empty.get_local_file_path(), "");

    ResultInfo_DownloadStatus status(request, RESULT_SUCCESS);
    give_picture(status, "x", "bytes");
    EXPECT_FALSE(status.save_image_data(dir.file("missing/deeper").c_str()));
    EXPECT_STREQ(status.get_local_file_path(), "");
    EXPECT_TRUE(log.message_contains("ResultInfo_DownloadStatus::save_image_data() "));
    EXPECT_TRUE(dir.entries().empty());
}

// Names as a device may send them: none of them may place the file anywhere but directly in
// the download directory, and each gives exactly one file there.
TEST(PictureFile, NoNameTheDeviceSendsLeavesTheDownloadDirectory) {
    const struct {
        const char* stem;
        const char* file;
    } cases[] = {
        {"../../x", "..%2F..%2Fx.JPEG"},
        {"/etc/x", "%2Fetc%2Fx.JPEG"},
        {"a/b\\c", "a%2Fb%5Cc.JPEG"},
        {"line\nbreak\x7f", "line%0Abreak%7F.JPEG"},
        {"..", "...JPEG"},
        {"50%_a", "50%25_a.JPEG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        TempDir parent;
        const std::string dir = parent.file("out");
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
        RequestInfo request = thumbnail_request();
        ResultInfo_DownloadStatus result(request, RESULT_SUCCESS);
        give_picture(result, "doc", "bytes", IMAGE_TYPE_JPEG, c.stem);
        ASSERT_TRUE(result.save_image_data(dir.c_str()));
        EXPECT_EQ(parent.entries(dir), std::set<std::string>{c.file});
        EXPECT_EQ(parent.entries(), std::set<std::string>{"out"});
        EXPECT_EQ(result.get_local_file_path(), dir + "/" + c.file);
    }
}

TEST(PictureFile, AnEmptyDocumentNameStillNamesAFileInTheDirectory) {
    TempDir dir;
    RequestInfo request = RequestInfo(SID_GET_POLLINGBOX_DOCUMENT_THUMBNAIL, 1, "127.0.0.1", false);
    ResultInfo_Thumbnail result(request, RESULT_SUCCESS);
    give_picture(result, "", "bytes");
    result.set_box_path(BoxPath(BOX_TYPE_FAX_POLLING, nullptr));
    ASSERT_TRUE(result.save_image_data(dir.path().c_str()));
    EXPECT_EQ(dir.entries(), std::set<std::string>{"FAX_POLLING__.JPEG"});
}

namespace {
RequestInfo download_description(const char* form, const char* name = "a") {
    RequestInfo r(SID_GET_DOCUMENT_PREVIEW, 3, "127.0.0.1", false);
    r.add_param("type", "USER", VT_BSTR);
    r.add_param("number", "3", VT_BSTR);
    r.add_param("document_name", name, VT_BSTR);
    r.add_param("page_number", "2", VT_BSTR);
    r.add_param("form", form, VT_BSTR);
    return r;
}
}  // namespace

TEST(DownloadDescription, PathFollowsTheRequestAndItsImageType) {
    RequestInfo tiff = download_description("TIFF");
    RequestInfo jpeg = download_description("JPEG");
    RequestInfo hostile = download_description("PDF", "../../etc/passwd");
    EXPECT_EQ(ResultInfo_Download::get_download_path("", tiff), "./USER_3_a_2.TIFF");
    // The extension is the image type the description reports.
    EXPECT_EQ(ResultInfo_Download::get_download_path("out", jpeg), "out/USER_3_a_2.JPEG");
    EXPECT_EQ(ResultInfo_Download::get_download_path("out/", hostile),
              "out/USER_3_..%2F..%2Fetc%2Fpasswd_2.PDF");

    ResultInfo_Download d(jpeg, RESULT_SUCCESS);
    d.set_request_info(jpeg);
    EXPECT_EQ(d.get_service_id(), SID_GET_DOCUMENT_PREVIEW);
    EXPECT_EQ(d.get_box_type(), BOX_TYPE_USER);
    EXPECT_STREQ(d.get_box_no(), "3");
    EXPECT_EQ(d.get_image_type(), IMAGE_TYPE_JPEG);
    EXPECT_STREQ(d.get_doc_name(), "a");
    EXPECT_EQ(d.get_page_no(), 2u);
}

TEST(PictureResults, PreviewResultsNameNoJobAndNoPath) {
    RequestInfo request(SID_GET_DOCUMENT_PREVIEW, 1, "127.0.0.1", false);
    ResultInfo_DownloadStatus status(request, RESULT_SUCCESS);
    EXPECT_EQ(status.get_job_id(), 0u);
    EXPECT_EQ(status.get_path(), nullptr);
    EXPECT_EQ(status.get_image(), nullptr);
    EXPECT_EQ(status.get_image_size(), 0u);
    EXPECT_EQ(status.get_image_type(), IMAGE_TYPE_UNKNOWN);
}

TEST(PictureResults, TheLegacyAnswersGiveThePictureAndTheJob) {
    Xml thumbnail("<THUMBNAIL><Image>scan01</Image><ImageData>/9j/AAE=</ImageData>"
                  "<ImageSize>5</ImageSize><form>JPEG</form></THUMBNAIL>");
    RequestInfo request = thumbnail_request();
    ResultInfo_Thumbnail t(request, RESULT_SUCCESS);
    t.set_doc_info(std::make_unique<UserDocInfo>());
    t.load_xml(thumbnail.root);
    EXPECT_EQ(t.get_result_code(), RESULT_SUCCESS);
    EXPECT_STREQ(t.get_doc_info().get_name(), "scan01");
    EXPECT_EQ(std::string(t.get_image(), t.get_image_size()), std::string("\xff\xd8\xff\x00\x01", 5));
    EXPECT_EQ(t.get_image_type(), IMAGE_TYPE_JPEG);

    Xml foreign("<DOC_INFO_LIST/>");
    ResultInfo_DownloadStatus s(request, RESULT_SUCCESS);
    s.load_xml(foreign.root);
    EXPECT_EQ(s.get_result_code(), RESULT_INVALID_RESPONSE);
    EXPECT_STREQ(s.get_error_msg(), "Invalid Root node");

    Xml prepared("<prepare_downloading_dataResponse><result>SUCCESS</result>"
                 "<operation_id>42</operation_id></prepare_downloading_dataResponse>");
    ResultInfo_DownloadPrepare p(request, RESULT_SUCCESS);
    p.load_xml(prepared.root);
    EXPECT_EQ(p.get_operation_id(), 42u);
}
