target_sources(vtl_imagefiles PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OwnCodecs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GifLzw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BmpReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BmpWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GifReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GifWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PcxReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PcxWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TgaReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TgaWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PnmReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PnmWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcoReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IcoWriter.cpp
)
