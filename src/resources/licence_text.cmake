# Writes the licence of the installed JSON library as plain ASCII text with CR LF
# line ends, taken from the leading comment of its header, so that the licence the
# program shows is always the one of the library it was built with.
#   cmake -DHEADER=/usr/include/picojson.h -DOUTPUT=licence.txt -P licence_text.cmake
file(READ "${HEADER}" header)
string(FIND "${header}" "/*" start)
string(FIND "${header}" "*/" end)
if(start EQUAL -1 OR end EQUAL -1 OR end LESS start)
    message(FATAL_ERROR "no licence comment at the top of ${HEADER}")
endif()
math(EXPR length "${end} - ${start} - 2")
math(EXPR start "${start} + 2")
string(SUBSTRING "${header}" ${start} ${length} comment)
string(REPLACE "\r" "" comment "${comment}")
string(REGEX REPLACE "\n[ \t]*\\*[ ]?" "\n" comment "${comment}")
string(STRIP "${comment}" comment)
if(NOT comment MATCHES "Copyright")
    message(FATAL_ERROR "the leading comment of ${HEADER} holds no copyright notice")
endif()
string(REPLACE "\n" "\r\n" comment "${comment}")
file(WRITE "${OUTPUT}.tmp" "${comment}\r\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
