# Fails when a source file includes a header of a folder above its own.
# Run at build time (target korvale_layers) with -DSOURCE_DIR=<repo>/src.
#
# The engine's folders, lowest first; each may include its own headers and
# those of the folders before it:
#   core -> crystals -> geometry -> stats -> io -> engine
# The front ends' hosts implement core/Host.h, the interface the reporter
# speaks through. The front ends come after the engine: store
# may include the engine's folders, plot (the curve charts) the engine's
# folders too; progress (the figure both front ends show) only itself; cli
# and shell all of these (but not each other). import (tables and label
# images to Integrate files) sits beside the driver, above io.
set(layers core crystals geometry stats io engine)
set(allowed_store ${layers} store)
set(allowed_progress progress)
set(allowed_plot ${layers} plot)
set(allowed_import core crystals geometry stats io import)
set(allowed_cli ${layers} store progress plot import cli)
set(allowed_shell ${layers} store progress plot import shell)

set(below "")
foreach(layer IN LISTS layers)
  list(APPEND below ${layer})
  set(allowed_${layer} ${below})
endforeach()

set(violations "")
foreach(folder IN LISTS layers ITEMS import store progress plot cli shell)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" header "${line}")
      string(REGEX REPLACE "/.*" "" target "${header}")
      list(FIND allowed_${folder} "${target}" found)
      if(found EQUAL -1)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        string(APPEND violations "  ${shown} includes ${header}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes against the direction core -> crystals -> geometry -> stats -> "
                      "io -> engine -> front ends:\n${violations}")
endif()
