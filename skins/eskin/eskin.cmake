# The terminal's skin "eskin", written by make_eskin.py into the program folder (bin/eskin) at
# build time; nothing generated is kept in the source tree.
set(VEXO_ESKIN_DIR ${CMAKE_BINARY_DIR}/bin/eskin)
add_custom_command(OUTPUT ${VEXO_ESKIN_DIR}/config.xml
  COMMAND ${VEXO_PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/make_eskin.py ${VEXO_ESKIN_DIR}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_eskin.py ${CMAKE_CURRENT_LIST_DIR}/panel_windows.py
          ${CMAKE_CURRENT_LIST_DIR}/entrust_window.py
          ${CMAKE_CURRENT_LIST_DIR}/position_data_wnd.py
          ${CMAKE_CURRENT_LIST_DIR}/../skin_writer.py
  COMMENT "Writing the skin eskin")
add_custom_target(vexo_eskin ALL DEPENDS ${VEXO_ESKIN_DIR}/config.xml)
