# The deployment programs' skin "fesko_trade_install_skin", written by make_install_skin.py into
# the program folder (bin/fesko_trade_install_skin) at build time; nothing generated is kept in
# the source tree. Included by every program that shows it (once).
set(VEXO_INSTALL_SKIN_DIR ${CMAKE_BINARY_DIR}/bin/fesko_trade_install_skin CACHE INTERNAL "Folder of the built installer skin")
if(NOT TARGET vexo_install_skin)
  add_custom_command(OUTPUT ${VEXO_INSTALL_SKIN_DIR}/config.xml
    COMMAND ${VEXO_PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/make_install_skin.py ${VEXO_INSTALL_SKIN_DIR}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_install_skin.py ${CMAKE_CURRENT_LIST_DIR}/../skin_writer.py
    COMMENT "Writing the skin fesko_trade_install_skin")
  add_custom_target(vexo_install_skin ALL DEPENDS ${VEXO_INSTALL_SKIN_DIR}/config.xml)
endif()
