# Debian's hardening, as dpkg-buildflags gives it with hardening=+all, for every
# program and library of the build the package and scripts/run use: the
# programs parse pages and documents from servers, and the feed serves five
# ports. The sanitizer and fuzz builds bring checks of their own instead.
option(PRICELET_HARDEN "Build with Debian's hardening flags" ON)
if(PRICELET_HARDEN AND NOT PRICELET_SANITIZE AND NOT PRICELET_FUZZ)
    # Fortified functions need the optimiser; a build without it leaves them out
    # rather than warn on every object.
    add_compile_options(
        $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
        $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>
        -fstack-protector-strong
        -fstack-clash-protection
        -fcf-protection
        -Wformat
        -Werror=format-security)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported()
    add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
