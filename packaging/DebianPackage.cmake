# The Debian package: CPack's DEB generator, the library dependencies found
# by dpkg-shlibdeps from the installed programs; the Qt modules the programs
# load at run time (QML modules of the 3-D view, the platform plugins) are
# no library dependency, so they are named here; a font for the text of
# plots drawn without a display is recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Korvale developers")
set(CPACK_PACKAGE_CONTACT ${KORVALE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KORVALE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "spatial statistics of crystal populations in 3-D rock volumes")
# The synopsis line is the summary; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Korvale reads an Integrate file (every crystal of an X-ray CT scan as a
sphere: centre and radius), fixes the sample region, filters and corrects
the crystals, and reports whether they are placed at random, ordered or
clustered, and how that changes with scale: single-scale statistics, the L
function, pair and mark correlation functions and the distance functions G,
F and J, each against envelopes from random simulations matched to the
sample.
.
The package holds the command line korvale (batch runs, settings, export to
JSON/CSV, plots) and the desktop program korvale-gui (settings, progress,
results window with a 3-D view), with man pages, bash completion and
example datasets.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KORVALE_WEB_BASE}/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET korvale-gui)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "qt6-qpa-plugins, qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qml6-module-quick3d, qml6-module-quick3d-helpers")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, libgl1-mesa-dri")
else()
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "snakemake")
# Stripped programs (the build keeps its debugging information), files owned
# by root with the usual modes.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
