# What the Linux installation holds beside the programs (manual pages, the
# changelog and copyright, the desktop entry and metadata that app/ installs)
# and the Debian package made from it with CPack: `cpack -G DEB` in the build
# folder, which scripts/package-debian runs.
#
# The package is made from the build that the tests have run on, not by a
# second build: CPack installs that build into a staging folder (with
# CMAKE_INSTALL_PREFIX /usr, the programs stripped) and dpkg-shlibdeps
# computes the dependencies from the libraries the programs link, as a
# debian/ folder's ${shlibs:Depends} would.

# The version is the project's; the Debian changelog's first entry must be
# of that version (the one place both are written by hand).
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog hlc_changelog)
list(GET hlc_changelog 0 hlc_changelog_head)
if(NOT hlc_changelog_head MATCHES "^htmllinkcheck \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/debian/changelog does not start with an entry of htmllinkcheck")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "The project's version is ${PROJECT_VERSION} but packaging/debian/changelog's "
                      "newest entry is ${CMAKE_MATCH_1}: add an entry for ${PROJECT_VERSION} there.")
endif()
# The date of that entry is the release's, in the metadata and the manual.
foreach(line IN LISTS hlc_changelog)
  if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    if(month LESS 10)
      set(month 0${month})
    endif()
    if(day LESS 10)
      set(day 0${day})
    endif()
    set(HLC_RELEASE_DATE ${year}-${month}-${day})
    break()
  endif()
endforeach()
if(NOT HLC_RELEASE_DATE)
  message(FATAL_ERROR "packaging/debian/changelog's newest entry has no date line")
endif()

if(WIN32)
  return()
endif()

include(GNUInstallDirs)
set(hlc_packaging ${PROJECT_BINARY_DIR}/packaging)
# The desktop's name for the program, in reverse-domain form as the software
# centres want it; the project has no domain of its own, so it stands under
# the top-level domain that is never one (.invalid).
set(HLC_APP_ID invalid.htmllinkcheck.htmllinkcheck)
configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/htmllinkcheck.metainfo.xml
               ${hlc_packaging}/${HLC_APP_ID}.metainfo.xml @ONLY)
set(HLC_METAINFO ${hlc_packaging}/${HLC_APP_ID}.metainfo.xml)

# Manual pages and the changelog go compressed, as Debian keeps them
# (gzip -n: no name or time inside, the same bytes on every build).
set(hlc_compressed "")
foreach(page htmllinkcheck htmllinkcheck-cli)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/man/${page}.1.in ${hlc_packaging}/${page}.1 @ONLY)
  list(APPEND hlc_compressed ${page}.1)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${hlc_packaging}/changelog COPYONLY)
list(APPEND hlc_compressed changelog)
set(hlc_gzipped "")
foreach(file IN LISTS hlc_compressed)
  add_custom_command(OUTPUT ${hlc_packaging}/${file}.gz
    COMMAND gzip -9nkf ${file}
    DEPENDS ${hlc_packaging}/${file}
    WORKING_DIRECTORY ${hlc_packaging}
    VERBATIM)
  list(APPEND hlc_gzipped ${hlc_packaging}/${file}.gz)
endforeach()
add_custom_target(packaging_documents ALL DEPENDS ${hlc_gzipped})
if(HTMLLINKCHECK_BUILD_TESTS)
  # The runner's manual page keeps up with its --help.
  add_test(NAME cli_manual_page_options
           COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/man/names_every_option.sh
                   $<TARGET_FILE:htmllinkcheck-cli>
                   ${PROJECT_SOURCE_DIR}/packaging/man/htmllinkcheck-cli.1.in)
endif()
install(FILES ${hlc_packaging}/htmllinkcheck.1.gz ${hlc_packaging}/htmllinkcheck-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${hlc_packaging}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME htmllinkcheck)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "link checker for a web site kept as a folder of HTML pages")
# CPack indents the lines and marks the empty one as Debian's format wants.
set(CPACK_PACKAGE_DESCRIPTION
    "For one folder of HTML pages at a time, the window (in Japanese) checks
the links of the selected pages, lists the link targets that do not exist
with the pages that name them, lists the files that no page links to,
searches the pages for a text and moves chosen files to the trash.

The command htmllinkcheck-cli runs the same checks from a script and,
with --server-check, warns of links that break on a web server.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "htmllinkcheck developers <maintainers@htmllinkcheck.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The Japanese captions need a Japanese font (any, found through
# fontconfig), and Qt's own buttons and boxes its Japanese texts. Qt opens
# files and addresses with the desktop's default program (a double-click on
# an entry, ヘルプ > 使い方) through xdg-open: without it nothing opens, and
# Qt says so only on standard error.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-ipafont-gothic | fonts-japanese-gothic, qt6-translations-l10n, xdg-utils")
include(CPack)
