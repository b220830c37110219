target_sources(vtl_imagefiles PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LibraryCodecs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TiffLzw.cpp
)
