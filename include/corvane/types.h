#pragma once
// The enumerations of boxes, documents and login; each value has one wire text (SoapConst).
// Fixed underlying types: records store any value a host sets, in range or not.

namespace corvane {

/// Kind of box. Value 0 is what a reader falls back to for a text it does not know.
enum BOX_TYPE : int {
    BOX_TYPE_UNKNOWN = 0,
    BOX_TYPE_RESERVED = 1,
    BOX_TYPE_USER = 2,
    BOX_TYPE_FAX_CONFIDENTIAL_RX = 3,
    BOX_TYPE_FAX_POLLING = 4,
};

/// Who may open a box.
enum SECURITY_MODE : int {
    SECURITY_MODE_UNKNOWN = 0,
    SECURITY_MODE_PRIVATE = 1,
    SECURITY_MODE_SHARED = 2,
};

/// Where the owner of a box is registered.
enum OWNER_TYPE : int {
    OWNER_TYPE_UNKNOWN = 0,
    OWNER_TYPE_LOCAL_USER = 1,
    OWNER_TYPE_NETWORK_USER = 2,
};

/// File format of an image or a downloaded document; the text serves as file extension.
enum IMAGE_TYPE : int {
    IMAGE_TYPE_UNKNOWN = 0,
    IMAGE_TYPE_TIFF = 1,
    IMAGE_TYPE_PDF = 2,
    IMAGE_TYPE_JPEG = 3,
    IMAGE_TYPE_PNG = 4,
    IMAGE_TYPE_XPS = 5,
    IMAGE_TYPE_CODED_PDF = 6,
};

/// Whether a download yields one file or one file per page.
enum FILE_SEPARATION_TYPE : int {
    FILE_SEPARATION_OFF = 0,
    FILE_SEPARATION_EACH_PAGE = 1,
};

/// The colour treatment of a download; the values are the device's codes.
enum COLOR_SELECTION_TYPE : int {
    COLOR_SELECTION_FULL_COLOR = 0,
    COLOR_SELECTION_GRAYSCALE = 1,
    COLOR_SELECTION_BLACK_AND_WHITE = 2,
    COLOR_SELECTION_AUTO = 3,
    COLOR_SELECTION_AUTO_BLACK_AND_WHITE = 4,
    COLOR_SELECTION_AUTO_GRAYSCALE = 5,
};

enum DIGEST_TYPE : int {
    DIGEST_TYPE_DIGEST = 0,
    DIGEST_TYPE_NORMAL = 1,
};

/// Login method; UNSPECIFIED has no wire text (the login then sends no method).
enum AUTHENTICATION_TYPE : int {
    AUTHENTICATION_TYPE_LOCAL = 0,
    AUTHENTICATION_TYPE_NETWORK = 1,
    AUTHENTICATION_TYPE_UNSPECIFIED = 2,
};

/// How a user token is encoded.
enum ENCODE_TYPE : int {
    ENCODE_TYPE_HEX = 0,
    ENCODE_TYPE_BASE64 = 1,
};

/// Colour of a stored document; the device names 1 to 4 "COLOR", "GRAY", "MONOCHROME", "MIXED".
enum COLOR_MODE : int {
    COLOR_MODE_UNKNOWN = 0,
    COLOR_MODE_COLOR = 1,
    COLOR_MODE_GRAY = 2,
    COLOR_MODE_MONOCHROME = 3,
    COLOR_MODE_MIXED = 4,
};

}  // namespace corvane
