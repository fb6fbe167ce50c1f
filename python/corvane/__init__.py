"""corvane: the document boxes, documents and users of a networked multifunction printer.

    import corvane
    with corvane.Client("192.0.2.10", user="admin", password=getpass.getpass()) as device:
        for box in device.boxes():
            print(box.number, box.name)

Every method waits for its answer (at most the client's time-out) with the GIL released, so
that other threads run meanwhile; Ctrl-C cancels the request in flight. A device that refuses
raises DeviceError, a call the library refuses ValueError, a time-out TimeoutError and a
failed exchange ConnectionError. No password or token appears in a repr, a message or a log.
"""
from __future__ import annotations

import dataclasses
import datetime as _dt
import atexit
import enum
import math
import os
import pathlib
import warnings
import weakref
from typing import Any, Callable, Dict, Iterable, List, Optional, Sequence, Tuple, Union

from . import _native

__all__ = [
    "AuthenticationType", "Box", "BoxType", "Client", "ColorMode", "ColorSelection",
    "DeviceError", "Document", "DownloadedFile", "ImageType", "NotRemoved", "OwnerType",
    "PollingBox", "Registration", "SecurityMode", "Simulator", "Thumbnail", "User",
]

# --- enumerations, by their wire texts ------------------------------------------------------


class BoxType(enum.Enum):
    USER = "USER"
    FAX_CONFIDENTIAL_RX = "FAX_CONFIDENTIAL_RX"
    FAX_POLLING = "FAX_POLLING"


class SecurityMode(enum.Enum):
    PRIVATE = "PRIVATE"
    SHARED = "SHARED"


class OwnerType(enum.Enum):
    LOCAL_USER = "LOCAL_USER"
    NETWORK_USER = "NETWORK_USER"


class ColorMode(enum.Enum):
    COLOR = "COLOR"
    GRAY = "GRAY"
    MONOCHROME = "MONOCHROME"
    MIXED = "MIXED"


class ImageType(enum.Enum):
    TIFF = "TIFF"
    PDF = "PDF"
    JPEG = "JPEG"
    PNG = "PNG"
    XPS = "XPS"
    CODED_PDF = "CODED_PDF"


class ColorSelection(enum.Enum):
    FULL_COLOR = "FULL_COLOR"
    GRAYSCALE = "GRAYSCALE"
    BLACK_AND_WHITE = "BLACK_AND_WHITE"
    AUTO = "AUTO"
    AUTO_BLACK_AND_WHITE = "AUTO_BLACK_AND_WHITE"
    AUTO_GRAYSCALE = "AUTO_GRAYSCALE"


class AuthenticationType(enum.Enum):
    LOCAL_AUTHENTICATION = "LOCAL_AUTHENTICATION"
    NETWORK_AUTHENTICATION = "NETWORK_AUTHENTICATION"


# The library's values of its enumerations (<corvane/types.h>).
_BOX_VALUE = {BoxType.USER: 2, BoxType.FAX_CONFIDENTIAL_RX: 3, BoxType.FAX_POLLING: 4}
_BOX_ALL = 1
_SECURITY_VALUE = {SecurityMode.PRIVATE: 1, SecurityMode.SHARED: 2}
_OWNER_VALUE = {OwnerType.LOCAL_USER: 1, OwnerType.NETWORK_USER: 2}
_COLOR_MODE_OF = {1: ColorMode.COLOR, 2: ColorMode.GRAY, 3: ColorMode.MONOCHROME, 4: ColorMode.MIXED}
_IMAGE_VALUE = {ImageType.TIFF: 1, ImageType.PDF: 2, ImageType.JPEG: 3, ImageType.PNG: 4,
                ImageType.XPS: 5, ImageType.CODED_PDF: 6}
_COLOR_SELECTION_VALUE = {c: i for i, c in enumerate(ColorSelection)}
_AUTH_VALUE = {AuthenticationType.LOCAL_AUTHENTICATION: 0,
               AuthenticationType.NETWORK_AUTHENTICATION: 1}
_AUTH_UNSPECIFIED = 2
# Short words for scripts, as the command-line host spells them.
_COLOR_WORDS = {"full": ColorSelection.FULL_COLOR, "gray": ColorSelection.GRAYSCALE,
                "bw": ColorSelection.BLACK_AND_WHITE, "auto": ColorSelection.AUTO,
                "auto-bw": ColorSelection.AUTO_BLACK_AND_WHITE,
                "auto-gray": ColorSelection.AUTO_GRAYSCALE}
_DOWNLOAD_TYPES = (ImageType.TIFF, ImageType.PDF, ImageType.JPEG)

# The device's reasons for refusing a request that came without a valid session.
_WANT_OF_SESSION = ("ACCESS_ERROR", "OUT_OF_LOGIN_SESSION_ERROR")

_RESULT_SUCCESS = 0
_RESULT_CANCEL = 1
_RESULT_NO_ENGINE = 8


def _enum_of(cls: Any, text: str) -> Any:
    try:
        return cls(text)
    except ValueError:
        return None


def _text(b: bytes) -> str:
    return b.decode("utf-8", "replace")


def _number(b: bytes) -> Union[int, str]:
    t = _text(b)
    return int(t) if t.isdigit() else t


def _date(b: bytes) -> Optional[_dt.datetime]:
    t = _text(b).strip()
    for form in ("%Y/%m/%d %H:%M:%S", "%Y-%m-%dT%H:%M:%S", "%Y-%m-%d %H:%M:%S"):
        try:
            return _dt.datetime.strptime(t, form)
        except ValueError:
            pass
    return None


# --- records ----------------------------------------------------------------------------------


@dataclasses.dataclass(frozen=True)
class Box:
    """A user or fax confidential-reception box. A listing fills the first fields; box(),
    create_box() and modify_box() the details too (None where a listing does not tell)."""
    type: BoxType
    number: Union[int, str]
    name: str
    owner: str = ""
    owner_type: Optional[OwnerType] = None
    security: Optional[SecurityMode] = None
    password_required: Optional[bool] = None
    kana_name: Optional[str] = None
    quota: Optional[int] = None
    used: Optional[int] = None
    preservation_period: Optional[int] = None
    overwrite: Optional[bool] = None


@dataclasses.dataclass(frozen=True)
class PollingBox:
    """The fax polling box's settings."""
    auto_delete: bool
    overwrite: bool


@dataclasses.dataclass(frozen=True)
class Document:
    """A stored document. `fax_number` and `fax_name` are None outside fax boxes."""
    name: str
    pages: int
    size: int
    registered: Optional[_dt.datetime]
    color: Optional[ColorMode]
    resolution: str = ""
    paper_size: str = ""
    fax_number: Optional[str] = None
    fax_name: Optional[str] = None


@dataclasses.dataclass(frozen=True)
class Thumbnail:
    """The thumbnail of a document, written into the folder given."""
    document: str
    path: pathlib.Path
    size: int
    pages: Optional[int] = None
    registered: Optional[_dt.datetime] = None


@dataclasses.dataclass(frozen=True)
class DownloadedFile:
    """A file the device made of a document (a download or a preview), in the folder given."""
    document: str
    path: pathlib.Path
    size: int


@dataclasses.dataclass(frozen=True)
class User:
    """A user of the device's user list. `id` empty lets the device choose when registering."""
    login_name: str
    name: str
    furigana: str = ""
    id: str = ""


@dataclasses.dataclass(frozen=True)
class NotRemoved:
    """A box or document the device kept, with its reason as the device's result text."""
    item: Union[int, str]
    reason: str
    box_type: Optional[BoxType] = None


@dataclasses.dataclass(frozen=True)
class Registration:
    """A bulk registration: how many entries were asked, how many registered, and the first
    refused one (its position from 0 and the device's result text), if any."""
    asked: int
    registered: int
    first_refused: Optional[int] = None
    first_refusal: Optional[str] = None


# --- errors -----------------------------------------------------------------------------------


class DeviceError(Exception):
    """The device refused a request. `code` is its result text ("INVALID_PASSWORD_ERROR"),
    `number` the device's number of it (each service numbers its own texts: 5 for that one in
    the box service), `soap_status` and `http_status` how the exchange ended. For a SOAP fault,
    whose record names no device text, `code` is the side the device blamed
    ("SOAP_CLI_FAULT" or "SOAP_SVR_FAULT")."""

    def __init__(self, message: str, code: str, number: int, soap_status: int, http_status: int):
        super().__init__(message)
        self.code = code
        self.number = number
        self.soap_status = soap_status
        self.http_status = http_status

    def __repr__(self) -> str:
        return "DeviceError(%r, code=%r, number=%d, soap_status=%d, http_status=%d)" % (
            str(self), self.code, self.number, self.soap_status, self.http_status)


_RESULT_TEXTS = (
    "SUCCESS", "INDIVIDUAL_ERROR", "ACCESS_ERROR", "INTERNAL_ERROR", "INVALID_VALUE_ERROR",
    "INVALID_PASSWORD_ERROR", "BOX_NOT_FOUND_ERROR", "DOCUMENT_NOT_FOUND_ERROR",
    "REMAINING_DOCUMENT_ERROR", "OVERLAPED_ID_ERROR", "OVER_WRITE_ERROR", "MAXIMUM_BOX_ERROR",
    "PREPARING_NOW", "ALL_GET_COMPLETE", "INVALID_OPERATION_ID_ERROR", "FILE_NOT_FOUND_ERROR",
    "CANCEL_OPERATION", "OUT_OF_LOGIN_SESSION_ERROR", "INVALID_PASSWORD_OR_USERID_ERROR",
    "INVALID_USERID_ERROR", "INVALID_AUTHENTICATION_TYPE_ERROR", "INVALID_TOKEN_ERROR")


def _result_text(number: int) -> str:
    return _RESULT_TEXTS[number] if 0 <= number < len(_RESULT_TEXTS) else str(number)


def _stack_name(status: int) -> str:
    """The SOAP stack's name of a status: "SOAP_TCP_ERROR" of "gSOAP Error: 28 SOAP_TCP_ERROR"."""
    if status == -1:
        return "SOAP_EOF"
    text = _native.stack_status_text(status)
    if text.startswith("gSOAP Error:") and " " in text:
        return text.rsplit(" ", 1)[1]
    return "status %d" % status


def _error_of(what: str, r: Dict[str, Any]) -> Exception:
    """The exception for a result that failed."""
    message = _text(r["error_msg"])
    soap, http = r["soap_status"], r["http_status"]
    stack = _stack_name(soap)
    device_text = message not in ("", "no data", "SUCCESS")

    def device(code: str, text: str) -> DeviceError:
        number = r["error_code"] or (_RESULT_TEXTS.index(code) if code in _RESULT_TEXTS else 0)
        return DeviceError("%s: %s" % (what, text), code, number, soap, http)

    if r["code"] == _RESULT_CANCEL and soap == 0:
        return ConnectionError("%s: cancelled" % what)
    if stack in ("SOAP_CLI_FAULT", "SOAP_SVR_FAULT"):
        # The fault record names the request, not the device's text: the stack's status says
        # which side the device blamed.
        code = message if device_text else stack
        return device(code, "the device answered a SOAP fault: %s (HTTP %d)" % (code, http))
    if soap == 0 and 0 < http < 300:
        if device_text:
            return device(message, "the device refused: %s" % message)
        return ConnectionError("%s: the device's answer held no data" % what)
    if http >= 300:
        return ConnectionError("%s: HTTP %d%s" % (what, http, " (unauthorized)" if http == 401 else ""))
    if soap == 0:
        if r["code"] == _RESULT_NO_ENGINE:
            return ConnectionError("%s: no SOAP engine" % what)
        return ConnectionError("%s: %s" % (what, message or "request failed"))
    if stack == "SOAP_EOF":
        return ConnectionError("%s: %s (SOAP_EOF)" % (
            what, "connection closed without an answer" if http == 0 else "answer cut short"))
    if stack == "SOAP_TCP_ERROR":
        return ConnectionError("%s: connection refused (SOAP_TCP_ERROR)" % what)
    if stack == "SOAP_SSL_ERROR":
        return ConnectionError("%s: TLS failed (SOAP_SSL_ERROR)" % what)
    return ConnectionError("%s: exchange failed (%s)" % (what, stack))


def _box_of(d: Dict[str, Any]) -> Box:
    return Box(
        type=BoxType(d["type"]), number=_number(d["number"]), name=_text(d.get("name", b"")),
        owner=_text(d.get("owner", b"")), owner_type=_enum_of(OwnerType, d.get("owner_type", "")),
        security=_enum_of(SecurityMode, d.get("security", "")),
        password_required=d.get("password_required"),
        kana_name=_text(d["kana_name"]) if "kana_name" in d else None,
        quota=d.get("quota"), used=d.get("used"),
        preservation_period=d.get("preservation_period"), overwrite=d.get("overwrite"))


def _document_of(d: Dict[str, Any]) -> Document:
    return Document(
        name=_text(d["name"]), pages=d["pages"], size=d["size"], registered=_date(d["timestamp"]),
        color=_COLOR_MODE_OF.get(d["color"]), resolution=_text(d["resolution"]),
        paper_size=_text(d["paper_size"]),
        fax_number=_text(d["fax_number"]) if "fax_number" in d else None,
        fax_name=_text(d["fax_name"]) if "fax_name" in d else None)


def _box_type(fax: bool, polling: bool = False) -> int:
    if polling:
        return _BOX_VALUE[BoxType.FAX_POLLING]
    return _BOX_VALUE[BoxType.FAX_CONFIDENTIAL_RX if fax else BoxType.USER]


def _box_number(box: Union[int, str, None], polling: bool) -> str:
    if polling:
        return ""
    if box is None:
        raise ValueError("a box number is needed (or polling=True)")
    if isinstance(box, bool) or not isinstance(box, (int, str)):
        raise TypeError("a box number is an int or a decimal str")
    if box == "":
        raise ValueError("a box number is needed")
    return str(box)


def _choice(cls: Any, value: Any, words: Dict[str, Any], what: str) -> Any:
    if isinstance(value, cls):
        return value
    if isinstance(value, str):
        if value.lower() in words:
            return words[value.lower()]
        member = _enum_of(cls, value.upper())
        if member is not None:
            return member
    raise ValueError("unknown %s %r" % (what, value))


# --- the client -------------------------------------------------------------------------------

# The native parts of the clients still open. When the interpreter ends, their services stop
# first, so that a thread still waiting in a call (a daemon thread) gets its answer (STOPPED)
# while the interpreter can still take it.
_open_clients: "weakref.WeakSet[Any]" = weakref.WeakSet()


@atexit.register
def _stop_open_clients() -> None:
    for native in list(_open_clients):
        native.abort()
    # A thread still in a call comes back to Python (its call ended STOPPED) before the
    # interpreter goes; a daemon thread taken while it comes back would end the process.
    _native.wait_until_back(10.0)


Progress = Callable[[DownloadedFile], Any]



def _config_path() -> str:
    base = os.environ.get("XDG_CONFIG_HOME", "")
    if not base.startswith("/"):
        home = os.environ.get("HOME", "")
        if not home.startswith("/"):
            return ""
        base = os.path.join(home, ".config")
    return os.path.join(base, "corvane", "config")


def _port_of(text: str, where: str) -> int:
    if not text.isdigit() or len(text) > 5 or not 0 < int(text) < 65536:
        raise ValueError("%s takes a number from 1 to 65535" % where)
    return int(text)


def _device_settings(port: Optional[int], tls: bool, ca: Union[str, os.PathLike, None],
                     user: Optional[str]) -> Tuple[Optional[str], Optional[int], bool,
                                                   Union[str, os.PathLike, None], Optional[str]]:
    """The device of a Client given none, as the command-line host reads it: the environment,
    else the configuration file (name = value lines: device, port, tls, ca, user; '#' starts a
    comment; a password never goes there). What the caller gave stays."""
    device = os.environ.get("CORVANE_DEVICE") or None
    if device:
        if port is None and os.environ.get("CORVANE_PORT"):
            port = _port_of(os.environ["CORVANE_PORT"], "CORVANE_PORT")
        if ca is None and os.environ.get("CORVANE_CA"):
            ca, tls = os.environ["CORVANE_CA"], True
        if user is None and os.environ.get("CORVANE_USER"):
            user = os.environ["CORVANE_USER"]
        return device, port, tls, ca, user
    path = _config_path()
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return None, port, tls, ca, user
    except (NotADirectoryError, IsADirectoryError):
        return None, port, tls, ca, user
    except OSError as e:
        raise ValueError("cannot read the configuration file %s: %s" % (path, e.strerror)) from None
    found: Dict[str, str] = {}
    for number, raw in enumerate(lines, 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        where = "%s line %d" % (path, number)
        name, eq, value = line.partition("=")
        name, value = name.strip(), value.strip()
        if not eq:
            raise ValueError("%s: a setting is 'name = value'" % where)
        if "password" in name:
            raise ValueError("%s: passwords do not go in the configuration file" % where)
        if name not in ("device", "port", "tls", "ca", "user"):
            # The value is left out: a misplaced line may hold a secret.
            raise ValueError("%s: unknown setting (known: device, port, tls, ca, user)" % where)
        if name == "port":
            _port_of(value, where + ": port")
        if name == "tls" and value not in ("yes", "true", "on", "1", "no", "false", "off", "0"):
            raise ValueError("%s: tls takes yes or no" % where)
        found[name] = value
    device = found.get("device") or None
    if not device:
        return None, port, tls, ca, user
    if port is None and "port" in found:
        port = int(found["port"])
    if not tls:
        tls = found.get("tls", "no") in ("yes", "true", "on", "1") or bool(found.get("ca"))
    if ca is None and found.get("ca"):
        ca = found["ca"]
    if user is None and found.get("user"):
        user = found["user"]
    return device, port, tls, ca, user


class Client:
    """One device. With no device it is chosen as the command-line host chooses it:
    CORVANE_DEVICE (with CORVANE_PORT, CORVANE_CA and CORVANE_USER), else the configuration
    file $XDG_CONFIG_HOME/corvane/config (~/.config/corvane/config); there is no embedded
    simulator here (see Simulator). With a user and no password, CORVANE_PASSWORD (else an
    empty password). `timeout` bounds each call in seconds. Use it as a context manager, or
    call close()."""

    def __init__(self, device: Optional[str] = None, port: Optional[int] = None, tls: bool = False,
                 ca: Union[str, os.PathLike, None] = None, user: Optional[str] = None,
                 password: Optional[str] = None, timeout: float = 30):
        if device is None:
            device, port, tls, ca, user = _device_settings(port, tls, ca, user)
        if not device:
            raise ValueError("no device: give one, set CORVANE_DEVICE, or write a 'device' "
                             "line in %s" % (_config_path() or "$XDG_CONFIG_HOME/corvane/config"))
        if user is not None and password is None:
            password = os.environ.get("CORVANE_PASSWORD", "")
        if password is not None and user is None:
            raise ValueError("a password goes with a user")
        if timeout <= 0:
            raise ValueError("the time-out must be positive")
        self._timeout = float(timeout)
        self._device = device
        self._user = user
        self._login_tried = False
        self._native: Optional[_native.NativeClient] = None
        server = self._server(device, port, tls)
        if ca is not None and not os.access(os.fspath(ca), os.R_OK):
            raise ValueError("cannot read the CA file %s" % os.fspath(ca))
        self._server_text = server
        try:
            self._native = _native.NativeClient(server, tls, os.fspath(ca) if ca else "",
                                                user or "", password or "")
        except ValueError as e:
            raise ValueError("%s: %s" % (_shown(device), e)) from None
        _open_clients.add(self._native)
        # The exchange itself gives up just after the wait does: a time-out is the wait's, and
        # leaves no exchange running on for long.
        seconds = math.ceil(self._timeout) + 1
        self._native.set_timeouts(seconds, seconds)

    @staticmethod
    def _server(device: str, port: Optional[int], tls: bool) -> str:
        if tls and device.startswith("http:"):
            raise ValueError("tls=True goes with a device name, an address or an https URL, "
                             "not with an http URL")
        if port is None:
            return device
        if device.startswith("http"):
            raise ValueError("port goes with a device name or address, not with an endpoint URL")
        if not 0 < int(port) < 65536:
            raise ValueError("port out of range")
        host = "[%s]" % device if ":" in device and not device.startswith("[") else device
        return "%s://%s:%d%s" % ("https" if tls else "http", host, int(port),
                                 _native.endpoint_path())

    def __repr__(self) -> str:
        state = "closed" if self._native is None else "open"
        user = ", user=%r" % self._user if self._user else ""
        return "Client(%r%s, timeout=%g, %s)" % (_shown(self._device), user, self._timeout, state)

    def __enter__(self) -> "Client":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def close(self) -> None:
        """Logs out the session the client opened, if any, and stops its service."""
        native = self._native
        if native is None:
            return
        try:
            if native.logged_in():
                try:
                    self.logout()
                except (DeviceError, ConnectionError, TimeoutError) as e:
                    warnings.warn("logout failed: %s" % e, RuntimeWarning, stacklevel=2)
        finally:
            self._native = None
            native.close()

    # --- the frame of every call

    def _n(self) -> _native.NativeClient:
        if self._native is None:
            raise ValueError("the client is closed")
        return self._native

    def _outcome(self, what: str, got: Dict[str, Any]) -> List[Dict[str, Any]]:
        ending = got["ending"]
        if ending == "REFUSED":
            raise ValueError("%s: %s" % (what, got["refusal"] or "the library refused the request"))
        if ending == "TIMED_OUT":
            raise TimeoutError("%s: no answer within %g s" % (what, self._timeout))
        if ending == "STOPPED":
            raise ConnectionError("%s: the service stopped before the answer came" % what)
        if ending == "CANCELLED":
            raise ConnectionError("%s: cancelled" % what)
        return got["results"]

    def _call(self, what: str, run: Callable[[], Dict[str, Any]],
              accept: Callable[[Dict[str, Any]], bool] = lambda r: False) -> List[Dict[str, Any]]:
        """Runs a request; a refusal for want of a session logs the client's user in (once) and
        runs it again. Every failed result raises, unless `accept` takes it."""
        results = self._outcome(what, run())
        if (self._n().has_account() and not self._login_tried and any(
                r["code"] != _RESULT_SUCCESS and _text(r["error_msg"]) in _WANT_OF_SESSION
                for r in results)):
            self._login_tried = True
            self._check("login", self._outcome("login", self._n().login_account(self._timeout)))
            results = self._outcome(what, run())
        self._check(what, results, accept)
        return results

    @staticmethod
    def _check(what: str, results: List[Dict[str, Any]],
               accept: Callable[[Dict[str, Any]], bool] = lambda r: False) -> None:
        if not results:
            raise ConnectionError("%s: no answer" % what)
        for r in results:
            if r["code"] != _RESULT_SUCCESS and not accept(r):
                raise _error_of(what, r)

    # --- boxes

    def boxes(self, type: Union[str, BoxType] = "user", range: int = 0) -> List[Box]:
        """Every box of a kind: "user", "fax" or "all" (user boxes first)."""
        kinds = {"user": _BOX_VALUE[BoxType.USER], "fax": _BOX_VALUE[BoxType.FAX_CONFIDENTIAL_RX],
                 "all": _BOX_ALL}
        if isinstance(type, BoxType) and type is not BoxType.FAX_POLLING:
            kind = _BOX_VALUE[type]
        elif isinstance(type, str) and type in kinds:
            kind = kinds[type]
        else:
            raise ValueError("unknown box kind %r (user, fax or all)" % (type,))
        results = self._call("box listing",
                             lambda: self._n().list_boxes(kind, self._timeout, range))
        return [_box_of(row) for r in results for row in r["rows"]]

    def box(self, number: Union[int, str], password: Optional[str] = None, fax: bool = False) -> Box:
        """The details of one box."""
        n = _box_number(number, False)
        results = self._call("box %s" % n, lambda: self._n().box(_box_type(fax), n, password or "",
                                                                 self._timeout))
        return self._one_box("box %s" % n, results)

    @staticmethod
    def _one_box(what: str, results: List[Dict[str, Any]]) -> Box:
        if "box" not in results[0]:
            raise ConnectionError("%s: the device's answer held no box" % what)
        return _box_of(results[0]["box"])

    def create_box(self, number: Union[int, str], name: str, password: Optional[str] = None,
                   fax: bool = False, owner: str = "",
                   owner_type: OwnerType = OwnerType.LOCAL_USER,
                   security: SecurityMode = SecurityMode.SHARED, quota: int = 0,
                   preservation_period: int = 0, overwrite: bool = False,
                   kana_name: str = "") -> Box:
        """Creates a box and gives its details as the device keeps them."""
        n = _box_number(number, False)
        fields: Dict[str, Any] = dict(
            type=_box_type(fax), number=n, name=name, kana_name=kana_name, owner=owner,
            owner_type=_OWNER_VALUE[OwnerType(owner_type)],
            security=_SECURITY_VALUE[SecurityMode(security)], quota=int(quota),
            preservation_period=int(preservation_period), overwrite=bool(overwrite))
        if password:
            fields["password"] = password
        results = self._call("create box %s" % n, lambda: self._n().create_box(fields, self._timeout))
        return self._one_box("create box %s" % n, results)

    def modify_box(self, number: Union[int, str], password: Optional[str] = None, fax: bool = False,
                   *, name: Optional[str] = None, new_password: Optional[str] = None,
                   owner: Optional[str] = None, owner_type: Optional[OwnerType] = None,
                   security: Optional[SecurityMode] = None, quota: Optional[int] = None,
                   preservation_period: Optional[int] = None, overwrite: Optional[bool] = None,
                   kana_name: Optional[str] = None) -> Box:
        """Changes the settings given; the others keep the values the device has now."""
        n = _box_number(number, False)
        now = self.box(n, password, fax)
        fields: Dict[str, Any] = dict(
            type=_box_type(fax), number=n,
            name=now.name if name is None else name,
            kana_name=(now.kana_name or "") if kana_name is None else kana_name,
            owner=now.owner if owner is None else owner,
            owner_type=_OWNER_VALUE[OwnerType(owner_type or now.owner_type or OwnerType.LOCAL_USER)],
            security=_SECURITY_VALUE[SecurityMode(security or now.security or SecurityMode.SHARED)],
            quota=int(now.quota or 0) if quota is None else int(quota),
            preservation_period=int(now.preservation_period or 0)
            if preservation_period is None else int(preservation_period),
            overwrite=bool(now.overwrite) if overwrite is None else bool(overwrite))
        if new_password is not None:
            fields["password"] = new_password
        results = self._call("modify box %s" % n, lambda: self._n().modify_box(
            _box_type(fax), n, password or "", fields, self._timeout))
        return self._one_box("modify box %s" % n, results)

    def remove_boxes(self, numbers: Iterable[Union[int, str, Tuple[Union[int, str], str]]],
                     fax: bool = False) -> List[NotRemoved]:
        """Removes boxes, each a number or (number, password); gives those the device kept."""
        handles = []
        for b in numbers:
            number, password = (b if isinstance(b, tuple) else (b, ""))
            handles.append((_box_type(fax), _box_number(number, False), password or ""))
        results = self._call("remove boxes", lambda: self._n().remove_boxes(handles, self._timeout),
                             accept=_kept_some)
        return [NotRemoved(_number(no), _result_text(int(_text(code) or 0)), _enum_of(BoxType, t))
                for r in results for (t, no, code) in r["rows"]]

    def quota(self, number: int = 0) -> int:
        """The largest quota a user box may get."""
        results = self._call("quota", lambda: self._n().quota(int(number), self._timeout))
        return int(results[0]["maxsize"])

    def polling_box(self) -> PollingBox:
        """The fax polling box's settings."""
        results = self._call("polling box", lambda: self._n().polling_box(self._timeout))
        box = results[0].get("box")
        if box is None:
            raise ConnectionError("polling box: the device's answer held no box")
        return PollingBox(auto_delete=bool(box.get("auto_delete")), overwrite=bool(box.get("overwrite")))

    # --- documents

    @staticmethod
    def _where(box: Union[int, str, None], fax: bool, polling: bool) -> str:
        return "the polling box" if polling else ("fax box %s" if fax else "box %s") % box

    def documents(self, box: Union[int, str, None] = None, password: Optional[str] = None,
                  fax: bool = False, polling: bool = False, range: int = 0) -> List[Document]:
        """Every document of a box (or of the polling box)."""
        n = _box_number(box, polling)
        what = "documents of " + self._where(n, fax, polling)
        if polling:
            results = self._call(what, lambda: self._n().list_polling_documents(self._timeout, range))
        else:
            results = self._call(what, lambda: self._n().list_documents(
                _box_type(fax), n, password or "", self._timeout, range))
        return [_document_of(row) for r in results for row in r["rows"]]

    def rename_document(self, box: Union[int, str, None], name: str, new_name: str,
                        password: Optional[str] = None, fax: bool = False,
                        polling: bool = False) -> None:
        """Renames a document."""
        n = _box_number(box, polling)
        what = "rename %r in %s" % (name, self._where(n, fax, polling))
        self._call(what, lambda: self._n().rename_document(
            _box_type(fax, polling), n, password or "", name, new_name, self._timeout))

    def move_documents(self, box: Union[int, str], names: Iterable[str], to_box: Union[int, str],
                       password: Optional[str] = None, to_password: Optional[str] = None,
                       fax: bool = False, to_fax: bool = False, overwrite: bool = False) -> None:
        """Moves documents to another box under the same names; stops at the first refusal."""
        n, to = _box_number(box, False), _box_number(to_box, False)
        for name in _names(names):
            self._call("move %r from %s to %s" % (name, self._where(n, fax, False),
                                                   self._where(to, to_fax, False)),
                       lambda: self._n().move_documents(
                           _box_type(fax), n, password or "", _box_type(to_fax), to,
                           to_password or "", overwrite, name, name, self._timeout))

    def remove_documents(self, box: Union[int, str, None] = None,
                         names: Optional[Iterable[str]] = None, password: Optional[str] = None,
                         fax: bool = False, polling: bool = False,
                         all: bool = False) -> List[NotRemoved]:
        """Removes the named documents (or every one, with all=True); gives those kept."""
        n = _box_number(box, polling)
        if (names is None) == (not all):
            raise ValueError("give the names of the documents, or all=True (not both)")
        listed = [] if all else _names(names or [])
        what = "remove documents of " + self._where(n, fax, polling)
        results = self._call(what, lambda: self._n().remove_documents(
            _box_type(fax, polling), n, password or "", listed, all, self._timeout),
            accept=_kept_some)
        return [NotRemoved(_text(name), _result_text(int(_text(code) or 0)))
                for r in results for (name, code) in r["rows"]]

    # --- pictures and files

    def thumbnails(self, box: Union[int, str, None], folder: Union[str, os.PathLike],
                   password: Optional[str] = None, fax: bool = False,
                   polling: bool = False) -> List[Thumbnail]:
        """The thumbnail of every document of a box, written into `folder` (made if missing)."""
        n = _box_number(box, polling)
        listed = {d.name: d for d in self.documents(n or None, password, fax, polling)}
        if not listed:
            return []  # the device answers an empty box with no data at all
        where = _folder(folder)
        what = "thumbnails of " + self._where(n, fax, polling)
        results = self._call(what, lambda: self._n().thumbnails(
            _box_type(fax, polling), n, password or "", str(where), self._timeout))
        out = []
        for r in results:
            name = _text(r["document"]["name"]) if "document" in r else ""
            doc = listed.get(name)
            out.append(Thumbnail(name, _written(what, where, r), r["size"],
                                 doc.pages if doc else None, doc.registered if doc else None))
        return out

    def preview(self, box: Union[int, str, None], name: str, page: int,
                folder: Union[str, os.PathLike], password: Optional[str] = None,
                fax: bool = False, polling: bool = False) -> DownloadedFile:
        """The preview picture of one page (from 1) of a document, written into `folder`."""
        n = _box_number(box, polling)
        where = _folder(folder)
        what = "preview of %r page %d in %s" % (name, page, self._where(n, fax, polling))
        results = self._call(what, lambda: self._n().preview(
            _box_type(fax, polling), n, password or "", name, int(page), str(where), self._timeout))
        return DownloadedFile(name, _written(what, where, results[0]), results[0]["size"])

    def download(self, box: Union[int, str, None], name: str, folder: Union[str, os.PathLike],
                 each_page: bool = False, type: Union[str, ImageType] = "pdf",
                 color: Union[str, ColorSelection] = "auto", password: Optional[str] = None,
                 fax: bool = False, polling: bool = False,
                 progress: Optional[Progress] = None) -> List[DownloadedFile]:
        """Downloads a document as PDF, TIFF or JPEG files (one, or one per page) into
        `folder`. `progress` is called with each file as it is written. A download that fails
        or is interrupted leaves none of its files, and the device drops its job."""
        n = _box_number(box, polling)
        image = _choice(ImageType, type, {}, "type")
        if image not in _DOWNLOAD_TYPES:
            raise ValueError("a download is PDF, TIFF or JPEG, not %s" % image.value)
        shade = _choice(ColorSelection, color, _COLOR_WORDS, "color")
        where = _folder(folder)
        what = "download of %r from %s" % (name, self._where(n, fax, polling))
        prepared = self._call(what, lambda: self._n().prepare_download(
            _box_type(fax, polling), n, password or "", _IMAGE_VALUE[image], name, each_page,
            _COLOR_SELECTION_VALUE[shade], self._timeout))
        operation = prepared[0]["operation_id"]
        seen: List[pathlib.Path] = []
        parts_before = _part_files(where)
        stopped: List[bool] = []

        def each(path: bytes, size: int, document: bytes) -> None:
            # Every file written is noted, so that a download that fails can take them all
            # back; `progress` sees them until it raises.
            p = pathlib.Path(os.fsdecode(path))
            seen.append(p)
            if progress is not None and not stopped:
                try:
                    progress(DownloadedFile(name, p, size))
                except BaseException:
                    stopped.append(True)
                    raise

        try:
            results = self._call(what, lambda: self._n().start_download(
                operation, str(where), self._timeout, each))
            files = [DownloadedFile(name, _written(what, where, r), r["size"]) for r in results]
        except BaseException:
            # The job's files are not all there: none of them stays, nor a file the library
            # was still writing under its temporary name.
            for p in seen + sorted(_part_files(where) - parts_before):
                try:
                    p.unlink()
                except OSError:
                    pass
            try:
                self._n().cancel_download(operation, min(self._timeout, 5.0))
            except BaseException:
                pass
            raise
        return files

    # --- login

    def login(self, user: str, password: str,
              method: Optional[AuthenticationType] = None) -> None:
        """Logs in; the session's token rides on the client's later calls, until logout()."""
        kind = _AUTH_UNSPECIFIED if method is None else _AUTH_VALUE[AuthenticationType(method)]
        self._check("login", self._outcome("login", self._n().login(user, password, kind,
                                                                    self._timeout)))

    def logout(self) -> None:
        """Ends the session of the client's login."""
        if not self._n().logged_in():
            raise ValueError("logout: not logged in")
        self._check("logout", self._outcome("logout", self._n().logout(self._timeout)))

    def auth_status(self) -> AuthenticationType:
        """How the device authenticates its users."""
        results = self._call("authentication status", lambda: self._n().auth_status(self._timeout))
        return AuthenticationType(results[0]["status"])

    # --- users and the address book

    def users(self, range: int = 0) -> List[User]:
        """The device's users."""
        results = self._call("user list", lambda: self._n().list_users(self._timeout, range))
        return [User(login_name=_text(u["login_name"]), name=_text(u["name"]),
                     furigana=_text(u["furigana"]), id=_text(u["id"]))
                for r in results for u in r["rows"]]

    def _registration(self, what: str, run: Callable[[], Dict[str, Any]]) -> Registration:
        r = self._call(what, run)[0]
        index = r["refused_index"]
        return Registration(r["asked"], r["registered"], index if index >= 0 else None,
                            _result_text(r["refusal_code"]) if index >= 0 else None)

    def add_users(self, rows: Iterable[Union[User, Dict[str, str], Sequence[str]]]) -> Registration:
        """Registers users: User records, dicts of User's fields, or (login_name, name[,
        furigana[, id]]) rows."""
        users = []
        for row in rows:
            u = _record(User, row)
            users.append((u.id, u.login_name, u.name, u.furigana))
        return self._registration("add users", lambda: self._n().add_users(users, self._timeout))

    def add_addresses(self, rows: Iterable[Union[Dict[str, str], Sequence[str]]]) -> Registration:
        """Registers people in the address book: dicts with name, furigana, mail, fax, or
        (name, mail[, fax[, furigana]]) rows."""
        people = []
        for row in rows:
            if isinstance(row, dict):
                people.append((row.get("name", ""), row.get("furigana", ""), row.get("mail", ""),
                               row.get("fax", "")))
            else:
                t = list(row) + [""] * 4
                people.append((t[0], t[3], t[1], t[2]))
        return self._registration("add addresses",
                                  lambda: self._n().add_addresses(people, self._timeout))

    def add_group_address(self, name: str, members: Iterable[int]) -> Registration:
        """Registers a group of address book entries (their ids)."""
        ids = [int(m) for m in members]
        return self._registration("add group %r" % name,
                                  lambda: self._n().add_group_address(name, ids, self._timeout))


def _shown(device: str) -> str:
    """A device address for a text: credentials written into a URL show as "***"."""
    scheme, sep, rest = device.partition("://")
    if not sep:
        scheme, rest = "", device
    host, slash, path = rest.partition("/")
    if "@" in host:
        host = "***@" + host.rsplit("@", 1)[1]
    return (scheme + sep if sep else "") + host + slash + path


def _kept_some(r: Dict[str, Any]) -> bool:
    """A removal the device answered with the rows it kept: those are the answer."""
    return bool(r.get("rows")) and r["soap_status"] == 0 and 0 < r["http_status"] < 300


def _names(names: Iterable[str]) -> List[str]:
    if isinstance(names, str):
        return [names]
    return list(names)


def _record(cls: Any, row: Any) -> Any:
    if isinstance(row, cls):
        return row
    if isinstance(row, dict):
        return cls(**row)
    return cls(*row)


def _folder(folder: Union[str, os.PathLike]) -> pathlib.Path:
    where = pathlib.Path(folder).expanduser()
    where.mkdir(parents=True, exist_ok=True)
    return where.resolve()


def _part_files(where: pathlib.Path) -> "set[pathlib.Path]":
    """The files the library is writing: <final name>.partXXXXXX until each is whole."""
    return {p for p in where.iterdir()
            if len(p.suffix) == 11 and p.suffix.startswith(".part") and len(p.name) > 11}


def _written(what: str, where: pathlib.Path, r: Dict[str, Any]) -> pathlib.Path:
    """The file the library wrote for a result, which lies directly in the folder."""
    path = pathlib.Path(os.fsdecode(r["path"]))
    if not r["path"] or path.parent != where:
        raise ConnectionError("%s: the file was not written into %s" % (what, where))
    return path


# --- the simulator ----------------------------------------------------------------------------


class Simulator:
    """The device simulator on a free port of 127.0.0.1, for tests and for trying things out.

        with corvane.Simulator(boxes=20, documents_per_box=3) as sim:
            with corvane.Client(sim.url) as device:
                ...

    `boxes` user boxes numbered from 1 (None: the simulator's few sample boxes), each with
    `documents_per_box` documents; `require_login` makes every call but login need a session;
    `users` are (login_name, password, name) rows; `tls` serves HTTPS with a throw-away CA
    (ca_file); `record_requests` keeps the operation of each request for requests()."""

    def __init__(self, boxes: Optional[int] = None, documents_per_box: int = 0,
                 require_login: bool = False, users: Iterable[Tuple[str, str, str]] = (),
                 tls: bool = False, record_requests: bool = False):
        if boxes is not None and boxes < 0:
            raise ValueError("boxes must not be negative")
        self._boxes = boxes
        self._documents = int(documents_per_box)
        self._require_login = bool(require_login)
        self._users = [tuple(u) for u in users]
        self._tls = bool(tls)
        self._record = bool(record_requests)
        self._native: Optional[_native.NativeSimulator] = None

    def start(self) -> "Simulator":
        if self._native is None:
            self._native = _native.NativeSimulator(
                -1 if self._boxes is None else self._boxes, self._documents, self._require_login,
                self._tls, self._users, self._record)
        return self

    def stop(self) -> None:
        if self._native is not None:
            native, self._native = self._native, None
            native.stop()

    def __enter__(self) -> "Simulator":
        return self.start()

    def __exit__(self, *exc: Any) -> None:
        self.stop()

    def _n(self) -> _native.NativeSimulator:
        if self._native is None:
            raise ValueError("the simulator is not running")
        return self._native

    @property
    def host(self) -> str:
        return "127.0.0.1"

    @property
    def port(self) -> int:
        return self._n().port

    @property
    def url(self) -> str:
        """The endpoint a Client takes as its device."""
        return self._n().url

    @property
    def tls(self) -> bool:
        return self._tls

    @property
    def ca_file(self) -> Optional[pathlib.Path]:
        return pathlib.Path(self._n().ca_file) if self._tls else None

    def client(self, **options: Any) -> Client:
        """A Client of this simulator."""
        if self._tls:
            options.setdefault("tls", True)
            options.setdefault("ca", self.ca_file)
        return Client(self.url, **options)

    def script_fault(self, operation: str, device_result: str = "", http_status: int = 0,
                     delay: float = 0.0, drop: bool = False, soap_fault: bool = False,
                     times: int = -1) -> None:
        """Makes the simulator answer `operation` ("get_detail_box_information", ...) with a
        device result text, an HTTP status, a dropped connection or after a delay."""
        self._n().script_fault(operation, device_result, http_status, delay, drop, soap_fault, times)

    def clear_faults(self) -> None:
        self._n().clear_faults()

    def requests(self) -> List[str]:
        """The operations of the requests that arrived so far, in order, with
        record_requests=True (a request is there before a scripted delay holds it)."""
        return list(self._n().operations())

    def release_delays(self) -> None:
        self._n().release_delays()

    def add_document(self, box: Optional[int], name: str, pages: int = 1) -> None:
        """Stores a document in a user box, or in the polling box when `box` is None."""
        if box is not None and box < 1:
            raise ValueError("box numbers start at 1")
        self._n().add_document(0 if box is None else box, name, pages)

    def set_box_password(self, box: int, password: str) -> None:
        self._n().set_box_password(box, password)

    def set_job_file_size(self, size: int) -> None:
        """Every file of later downloads is generated content of exactly `size` bytes."""
        self._n().set_job_file_size(size)

    @staticmethod
    def job_file_bytes(offset: int, length: int, page: int = 0) -> bytes:
        """The generated content of a download file (see set_job_file_size), for checks."""
        return _native.large_job_file_chunk(page, offset, length)

    def __repr__(self) -> str:
        where = self._native.url if self._native is not None else "stopped"
        return "Simulator(%s, boxes=%r, documents_per_box=%d, require_login=%r)" % (
            where, self._boxes, self._documents, self._require_login)
