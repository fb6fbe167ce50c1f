import datetime
import enum
import os
import pathlib
from typing import Any, Callable, Dict, Iterable, List, Optional, Sequence, Set, Tuple, Union

__all__ = [
    "AuthenticationType", "Box", "BoxType", "Client", "ColorMode", "ColorSelection",
    "DeviceError", "Document", "DownloadedFile", "ImageType", "NotRemoved", "OwnerType",
    "PollingBox", "Registration", "SecurityMode", "Simulator", "Thumbnail", "User",
]

_Number = Union[int, str]
_Folder = Union[str, os.PathLike[str]]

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

class Box:
    type: BoxType
    number: _Number
    name: str
    owner: str
    owner_type: Optional[OwnerType]
    security: Optional[SecurityMode]
    password_required: Optional[bool]
    kana_name: Optional[str]
    quota: Optional[int]
    used: Optional[int]
    preservation_period: Optional[int]
    overwrite: Optional[bool]
    def __init__(self, type: BoxType, number: _Number, name: str, owner: str = ...,
                 owner_type: Optional[OwnerType] = ..., security: Optional[SecurityMode] = ...,
                 password_required: Optional[bool] = ..., kana_name: Optional[str] = ...,
                 quota: Optional[int] = ..., used: Optional[int] = ...,
                 preservation_period: Optional[int] = ..., overwrite: Optional[bool] = ...) -> None: ...

class PollingBox:
    auto_delete: bool
    overwrite: bool
    def __init__(self, auto_delete: bool, overwrite: bool) -> None: ...

class Document:
    name: str
    pages: int
    size: int
    registered: Optional[datetime.datetime]
    color: Optional[ColorMode]
    resolution: str
    paper_size: str
    fax_number: Optional[str]
    fax_name: Optional[str]
    def __init__(self, name: str, pages: int, size: int, registered: Optional[datetime.datetime],
                 color: Optional[ColorMode], resolution: str = ..., paper_size: str = ...,
                 fax_number: Optional[str] = ..., fax_name: Optional[str] = ...) -> None: ...

class Thumbnail:
    document: str
    path: pathlib.Path
    size: int
    pages: Optional[int]
    registered: Optional[datetime.datetime]
    def __init__(self, document: str, path: pathlib.Path, size: int, pages: Optional[int] = ...,
                 registered: Optional[datetime.datetime] = ...) -> None: ...

class DownloadedFile:
    document: str
    path: pathlib.Path
    size: int
    def __init__(self, document: str, path: pathlib.Path, size: int) -> None: ...

class User:
    login_name: str
    name: str
    furigana: str
    id: str
    def __init__(self, login_name: str, name: str, furigana: str = ..., id: str = ...) -> None: ...

class NotRemoved:
    item: _Number
    reason: str
    box_type: Optional[BoxType]
    def __init__(self, item: _Number, reason: str, box_type: Optional[BoxType] = ...) -> None: ...

class Registration:
    asked: int
    registered: int
    first_refused: Optional[int]
    first_refusal: Optional[str]
    def __init__(self, asked: int, registered: int, first_refused: Optional[int] = ...,
                 first_refusal: Optional[str] = ...) -> None: ...

class DeviceError(Exception):
    code: str
    number: int
    soap_status: int
    http_status: int
    def __init__(self, message: str, code: str, number: int, soap_status: int,
                 http_status: int) -> None: ...

Progress = Callable[[DownloadedFile], Any]

class Client:
    def __init__(self, device: Optional[str] = ..., port: Optional[int] = ..., tls: bool = ...,
                 ca: Union[str, os.PathLike[str], None] = ..., user: Optional[str] = ...,
                 password: Optional[str] = ..., timeout: float = ...) -> None: ...
    def __enter__(self) -> Client: ...
    def __exit__(self, *exc: Any) -> None: ...
    def close(self) -> None: ...
    def boxes(self, type: Union[str, BoxType] = ..., range: int = ...) -> List[Box]: ...
    def box(self, number: _Number, password: Optional[str] = ..., fax: bool = ...) -> Box: ...
    def create_box(self, number: _Number, name: str, password: Optional[str] = ...,
                   fax: bool = ..., owner: str = ..., owner_type: OwnerType = ...,
                   security: SecurityMode = ..., quota: int = ...,
                   preservation_period: int = ..., overwrite: bool = ...,
                   kana_name: str = ...) -> Box: ...
    def modify_box(self, number: _Number, password: Optional[str] = ..., fax: bool = ..., *,
                   name: Optional[str] = ..., new_password: Optional[str] = ...,
                   owner: Optional[str] = ..., owner_type: Optional[OwnerType] = ...,
                   security: Optional[SecurityMode] = ..., quota: Optional[int] = ...,
                   preservation_period: Optional[int] = ..., overwrite: Optional[bool] = ...,
                   kana_name: Optional[str] = ...) -> Box: ...
    def remove_boxes(self, numbers: Iterable[Union[_Number, Tuple[_Number, str]]],
                     fax: bool = ...) -> List[NotRemoved]: ...
    def quota(self, number: int = ...) -> int: ...
    def polling_box(self) -> PollingBox: ...
    def documents(self, box: Optional[_Number] = ..., password: Optional[str] = ...,
                  fax: bool = ..., polling: bool = ..., range: int = ...) -> List[Document]: ...
    def rename_document(self, box: Optional[_Number], name: str, new_name: str,
                        password: Optional[str] = ..., fax: bool = ...,
                        polling: bool = ...) -> None: ...
    def move_documents(self, box: _Number, names: Iterable[str], to_box: _Number,
                       password: Optional[str] = ..., to_password: Optional[str] = ...,
                       fax: bool = ..., to_fax: bool = ..., overwrite: bool = ...) -> None: ...
    def remove_documents(self, box: Optional[_Number] = ..., names: Optional[Iterable[str]] = ...,
                         password: Optional[str] = ..., fax: bool = ..., polling: bool = ...,
                         all: bool = ...) -> List[NotRemoved]: ...
    def thumbnails(self, box: Optional[_Number], folder: _Folder, password: Optional[str] = ...,
                   fax: bool = ..., polling: bool = ...) -> List[Thumbnail]: ...
    def preview(self, box: Optional[_Number], name: str, page: int, folder: _Folder,
                password: Optional[str] = ..., fax: bool = ...,
                polling: bool = ...) -> DownloadedFile: ...
    def download(self, box: Optional[_Number], name: str, folder: _Folder, each_page: bool = ...,
                 type: Union[str, ImageType] = ..., color: Union[str, ColorSelection] = ...,
                 password: Optional[str] = ..., fax: bool = ..., polling: bool = ...,
                 progress: Optional[Progress] = ...) -> List[DownloadedFile]: ...
    def login(self, user: str, password: str,
              method: Optional[AuthenticationType] = ...) -> None: ...
    def logout(self) -> None: ...
    def auth_status(self) -> AuthenticationType: ...
    def users(self, range: int = ...) -> List[User]: ...
    def add_users(self, rows: Iterable[Union[User, Dict[str, str], Sequence[str]]]) -> Registration: ...
    def add_addresses(self, rows: Iterable[Union[Dict[str, str], Sequence[str]]]) -> Registration: ...
    def add_group_address(self, name: str, members: Iterable[int]) -> Registration: ...

class Simulator:
    def __init__(self, boxes: Optional[int] = ..., documents_per_box: int = ...,
                 require_login: bool = ..., users: Iterable[Tuple[str, str, str]] = ...,
                 tls: bool = ..., record_requests: bool = ...) -> None: ...
    def start(self) -> Simulator: ...
    def stop(self) -> None: ...
    def __enter__(self) -> Simulator: ...
    def __exit__(self, *exc: Any) -> None: ...
    @property
    def host(self) -> str: ...
    @property
    def port(self) -> int: ...
    @property
    def url(self) -> str: ...
    @property
    def tls(self) -> bool: ...
    @property
    def ca_file(self) -> Optional[pathlib.Path]: ...
    def client(self, **options: Any) -> Client: ...
    def script_fault(self, operation: str, device_result: str = ..., http_status: int = ...,
                     delay: float = ..., drop: bool = ..., soap_fault: bool = ...,
                     times: int = ...) -> None: ...
    def clear_faults(self) -> None: ...
    def requests(self) -> List[str]: ...
    def release_delays(self) -> None: ...
    def add_document(self, box: Optional[int], name: str, pages: int = ...) -> None: ...
    def set_box_password(self, box: int, password: str) -> None: ...
    def set_job_file_size(self, size: int) -> None: ...
    @staticmethod
    def job_file_bytes(offset: int, length: int, page: int = ...) -> bytes: ...
