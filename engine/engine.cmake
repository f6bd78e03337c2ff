# The playback engine, the audio functions (factors, file statistics, peaks),
# the preview player, vocal reduction, the metronome and reverb rendered into
# a section of a song file.
add_library(lv_engine STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/audiofuncs.cpp ${CMAKE_CURRENT_SOURCE_DIR}/audiofuncs.h
  ${CMAKE_CURRENT_SOURCE_DIR}/metronome.cpp ${CMAKE_CURRENT_SOURCE_DIR}/metronome.h
  ${CMAKE_CURRENT_SOURCE_DIR}/metronomebeats.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/outputlimiter.cpp ${CMAKE_CURRENT_SOURCE_DIR}/outputlimiter.h
  ${CMAKE_CURRENT_SOURCE_DIR}/peaklimiter.cpp ${CMAKE_CURRENT_SOURCE_DIR}/peaklimiter.h
  ${CMAKE_CURRENT_SOURCE_DIR}/previewplayer.cpp ${CMAKE_CURRENT_SOURCE_DIR}/previewplayer.h
  ${CMAKE_CURRENT_SOURCE_DIR}/playbacksegments.cpp ${CMAKE_CURRENT_SOURCE_DIR}/playbacksegments.h
  ${CMAKE_CURRENT_SOURCE_DIR}/stretchplayer.cpp ${CMAKE_CURRENT_SOURCE_DIR}/stretchplayer.h
  ${CMAKE_CURRENT_SOURCE_DIR}/stretchplayerseams.cpp ${CMAKE_CURRENT_SOURCE_DIR}/stretchplayerseams.h
  ${CMAKE_CURRENT_SOURCE_DIR}/playbackowner.h
  ${CMAKE_CURRENT_SOURCE_DIR}/sectionreverb.cpp ${CMAKE_CURRENT_SOURCE_DIR}/sectionreverb.h
  ${CMAKE_CURRENT_SOURCE_DIR}/vocalreductioncontroller.cpp ${CMAKE_CURRENT_SOURCE_DIR}/vocalreductioncontroller.h
)
target_include_directories(lv_engine PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(lv_engine PUBLIC lv_app lv_audio lv_audioedit lv_stretch Qt5::Core Qt5::Widgets Threads::Threads)
lv_register_app_library(lv_engine)

if(LV_BUILD_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/engine ${CMAKE_CURRENT_BINARY_DIR}/tests/engine)
endif()
