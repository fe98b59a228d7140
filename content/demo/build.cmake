# The bundled demo magazine: build/demo (archive, fonts, music, samples) and
# build/res (splash picture, window icon), made by the velq-demo builder from the
# sources in content/demo and packed with velq-pack. Runs again whenever the
# builder, the packer or a source file changes; a new article is picked up too.
set(VELQ_DEMO_SOURCE "${PROJECT_SOURCE_DIR}/content/demo")
if(NOT TARGET velq-demo OR NOT TARGET velq-pack)
  message(STATUS "demo magazine: velq-demo or velq-pack missing, not built")
  return()
endif()

file(GLOB velq_demo_articles CONFIGURE_DEPENDS "${VELQ_DEMO_SOURCE}/articles/*.txt")
# The article list as a file that changes only when the list does, so that a
# removed article also makes the archive be packed again.
string(REPLACE ";" "\n" velq_demo_article_list "${velq_demo_articles}")
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/demo-articles.txt" CONTENT "${velq_demo_article_list}\n" @ONLY)
set(velq_demo_outputs
  "${VELQ_DEMO_DIR}/data/velq.dat"
  "${VELQ_DEMO_DIR}/sound/velq.mod"
  "${VELQ_DEMO_DIR}/sound/article.wav"
  "${VELQ_DEMO_DIR}/sound/page.wav"
  "${VELQ_DEMO_DIR}/sound/back.wav"
  "${CMAKE_BINARY_DIR}/res/splash.bmp"
  "${CMAKE_BINARY_DIR}/res/icon.bmp")

add_custom_command(
  OUTPUT ${velq_demo_outputs}
  COMMAND velq-demo build "${VELQ_DEMO_SOURCE}" "${VELQ_DEMO_DIR}" "${CMAKE_BINARY_DIR}/res"
          "$<TARGET_FILE:velq-pack>"
  DEPENDS velq-demo velq-pack "${VELQ_DEMO_SOURCE}/velq.cfg" "${VELQ_DEMO_SOURCE}/assets/tune.txt"
          "${CMAKE_BINARY_DIR}/demo-articles.txt" ${velq_demo_articles}
  COMMENT "Building the demo magazine in ${VELQ_DEMO_DIR}"
  VERBATIM)
add_custom_target(demo ALL DEPENDS ${velq_demo_outputs})
