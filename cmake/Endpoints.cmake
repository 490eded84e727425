# Where the program talks to. The defaults point at our own feed on loopback, so a
# fresh build works out of the box with `pricelet-feed` running beside it.
set(PRICELET_VENDOR_BASE "http://127.0.0.1:18170" CACHE STRING "Vendor server base address (scheme and host, no trailing /)")
set(PRICELET_NEWS_BASE "http://127.0.0.1:18171" CACHE STRING "News server base address (scheme and host, no trailing /)")
set(PRICELET_MTGOX_HOST "127.0.0.1:18172" CACHE STRING "Host of the Mt.Gox ticker service")
set(PRICELET_BTCCHINA_HOST "127.0.0.1:18173" CACHE STRING "Host of the BTC China ticker service")
set(PRICELET_COINDESK_HOST "127.0.0.1:18174" CACHE STRING "Host of the CoinDesk price index service")
set(PRICELET_TICKER_SCHEME "http" CACHE STRING "Scheme of the ticker services' addresses (http or https)")
set(PRICELET_VENDOR_FOLDER "pricelet-project" CACHE STRING "Vendor folder name of the per-user install location")

foreach(base PRICELET_VENDOR_BASE PRICELET_NEWS_BASE)
    if(${base} MATCHES "/$")
        message(FATAL_ERROR "${base} must not end with '/': ${${base}}")
    endif()
endforeach()
if(NOT PRICELET_TICKER_SCHEME MATCHES "^(http|https)$")
    message(FATAL_ERROR "PRICELET_TICKER_SCHEME must be http or https: ${PRICELET_TICKER_SCHEME}")
endif()
# The main page prefix is compared against lower-cased addresses.
string(TOLOWER "${PRICELET_VENDOR_BASE}" PRICELET_VENDOR_BASE)

set(PRICELET_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/build_config.h.in"
               "${PRICELET_GENERATED_DIR}/pricelet/build_config.h" @ONLY)
# Apart from build_config.h, which nearly every file includes: a build folder
# of its own changes only the one file that reads it.
string(UUID PRICELET_BUILD_IDENTITY NAMESPACE 6f1c1c0e-3b1a-4f52-9d0e-5c2f3e8a7b41
       NAME "${CMAKE_BINARY_DIR}|${PROJECT_VERSION}" TYPE SHA1)
configure_file("${CMAKE_CURRENT_LIST_DIR}/build_identity.h.in"
               "${PRICELET_GENERATED_DIR}/pricelet/build_identity.h" @ONLY)
