#pragma once
// The operation table: one row per SERVICE_ID, holding everything the library knows of a
// service operation. The request's method and endpoint, the result factory, the worker's route,
// the namespace and the exchange a result performs are all read from the row; nothing else
// decides by service id. The rows are defined with the services that implement them.
#include <corvane/request.h>

namespace corvane {

class ResultInfo;

namespace detail {

struct Call;

/// A device service: the prefix of its namespace in the schema and its path below the device.
struct WireService {
    const char* prefix;  // "qvboxinfo"
    const char* path;    // "/ws/qv-wsdl/setting/box_information"
};

/// How the worker runs a request.
enum class Route {
    SIMPLE,     // one result: every operation but the picture ones
    THUMBNAIL,  // a series of pictures from one request: the thumbnails of a box, and the
                // files of a stored-data download (the name is the older one of the route)
    DOWNLOAD,   // one picture: the preview of a page (the name is the older one of the route)
};

/// Further properties of an operation.
enum OperationFlags : unsigned {
    OP_NONE = 0,
    /// A redirect (307) stays a failed exchange instead of becoming result code 9.
    OP_KEEP_REDIRECT = 1u << 0,
    /// An empty box type runs the operation twice, once for each kind of box, under one id.
    OP_BOTH_BOX_KINDS = 1u << 1,
    /// The operation acts on the fax polling box, whose records carry no identification.
    OP_POLLING_BOX = 1u << 2,
    /// The answers carry pictures or files: the transfer limit bounds them, not the answer
    /// limit.
    OP_TRANSFER = 1u << 3,
    /// The device's results are those of the stored data operation service, whose numbers
    /// and messages differ from the box service's.
    OP_STORED_RESULTS = 1u << 4,
    /// The request only reads (details, a listing page, a status, pictures): when a kept
    /// connection closes after the device read it and before any byte of an answer, it goes out
    /// once more on a new connection. Any other request changes the device, which may have
    /// carried it out before it closed: it fails instead, and is never sent twice.
    OP_READS = 1u << 5,
};

using ResultFactory = ResultInfo* (*)(const RequestInfo& request);
/// Performs the operation's SOAP exchange for `request` and records the outcome in `result`;
/// answers the SOAP stack's status (0 when the exchange completed).
using Exchange = int (*)(ResultInfo& result, RequestInfo& request, Call& call);
/// Writes what a successful result received (a picture, a file) into the download directory.
using Keep = void (*)(ResultInfo& result, const char* download_dir);

struct Operation {
    SERVICE_ID id;
    const char* method;           // the request element on the wire, or a legacy method name
    const WireService* service;   // null: a legacy method without an endpoint of its own
    bool named_namespace;         // whether get_name_space names the service's namespace
    ResultFactory make_result;    // null: no result class
    Route route;
    Exchange exchange;            // null: nothing to perform through the SOAP stack
    const char* trace;            // the FINE line logged before the exchange, or null
    unsigned flags;
    Keep keep;                    // null: the result brings nothing to write

    const char* path() const { return service ? service->path : ""; }
};

/// The highest service id; the table has a row for every id from 1 to it.
constexpr int LAST_SERVICE_ID = SID_ADD_GROUP_ADDRESS;

/// The row of `id`; an id outside 1 to LAST_SERVICE_ID gets a row without method, service or
/// result.
const Operation& operation(int id);

/// Every device service, in the order their namespaces are declared on an envelope.
struct WireServiceList {
    const WireService* const* items;
    int count;
};
WireServiceList wire_services();

}  // namespace detail
}  // namespace corvane
