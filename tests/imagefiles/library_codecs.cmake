# Tests of the codecs on Debian's libraries and of our TIFF LZW coder.
vtl_gtest(library_codecs_tests
  ${CMAKE_CURRENT_LIST_DIR}/TiffLzwTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryCodecsRoundTripTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryCodecsReferenceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryCodecsCorpusTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JpegCmykTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RowCodecsTest.cpp
)
target_link_libraries(library_codecs_tests PRIVATE vtl_imagefiles)
target_include_directories(library_codecs_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
find_package(ZLIB REQUIRED)
target_link_libraries(library_codecs_tests PRIVATE ZLIB::ZLIB)
# One test opens a file with libtiff itself to see that our LZW coder replaced its own.
find_package(TIFF REQUIRED)
target_link_libraries(library_codecs_tests PRIVATE TIFF::TIFF)
# Another one makes CMYK and YCCK JPEG files with libjpeg directly.
find_package(JPEG REQUIRED)
target_link_libraries(library_codecs_tests PRIVATE JPEG::JPEG)
