# Our own coders: round trips, hand-made files, files of another encoder
# (ImageMagick, when installed) and hostile files.
vtl_gtest(own_codecs_tests
  ${CMAKE_CURRENT_LIST_DIR}/OwnCodecRoundTripTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GifLzwTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BmpReaderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DibTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OwnCodecFormatTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OwnCodecCrasherTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OwnCodecReferenceTest.cpp
)
target_link_libraries(own_codecs_tests PRIVATE vtl_imagefiles)
