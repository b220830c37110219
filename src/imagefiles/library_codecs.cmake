# The codecs on Debian's image libraries, and our own TIFF LZW coder.
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(OPENJPEG REQUIRED IMPORTED_TARGET libopenjp2)

target_sources(vtl_imagefiles PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LibraryCodecs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryCodecSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TiffLzw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TiffCodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngCodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JpegCodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Jpeg2000Codec.cpp
)
target_link_libraries(vtl_imagefiles PRIVATE JPEG::JPEG PNG::PNG TIFF::TIFF PkgConfig::OPENJPEG)
