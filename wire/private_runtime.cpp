// Part of the shared corvane's private copy of the SOAP runtime. Debian's libgsoapssl++.a is
// compiled for executables (PIE, not PIC): its one reference to data of another shared object,
// the tag std::nothrow, is PC-relative, and a shared object cannot bind that to libstdc++'s
// copy. This hidden object of the same name and size satisfies it inside the library; the
// nothrow forms of operator new only take the tag's type, never read it. No standard header is
// included, so no declaration of std::nothrow meets this one.
namespace corvane {
namespace detail {

struct NothrowTag {};
extern const NothrowTag gsoap_nothrow_tag __asm__("_ZSt7nothrow")
    __attribute__((visibility("hidden")));
const NothrowTag gsoap_nothrow_tag{};

}  // namespace detail
}  // namespace corvane
