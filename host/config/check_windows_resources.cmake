# Decompiles the resource object and checks the version strings, the icon group and the manifest.
#   cmake -DWINDRES=<windres> -DOBJECT=<object> -DVERSION=<major.minor.patch> -DSTAMP=<file>
#         -P check_windows_resources.cmake
execute_process(COMMAND ${WINDRES} -i ${OBJECT} -O rc
    OUTPUT_VARIABLE rc RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "windres could not read ${OBJECT}: ${errors}")
endif()

set(failures "")
function(expect text)
    string(FIND "${rc}" "${text}" at)
    if(at EQUAL -1)
        set(failures "${failures}\n  missing: ${text}" PARENT_SCOPE)
    endif()
endfunction()

expect("LANGUAGE 0, 0")
string(REPLACE "." ", " version_numbers "${VERSION}")
expect("FILEVERSION ${version_numbers}, 0\n")
expect("PRODUCTVERSION ${version_numbers}, 0\n")
expect("BLOCK \"000004b0\"")
expect("VALUE \"CompanyName\", \"velmora\"")
expect("VALUE \"FileDescription\", \"Velmora Vede Veriv\"")
expect("VALUE \"FileVersion\", \"${VERSION}\"")
expect("VALUE \"ProductName\", \"Velmora Vede Veriv\"")
expect("VALUE \"ProductVersion\", \"${VERSION}\"")
expect("VALUE \"Translation\", 0x0, 1200")

expect("32512 14 /* RT_GROUP_ICON */")
expect("Has 6 elements.")
# Width and height bytes (octal) of 16, 24, 32, 48, 64 and 256 (written as 0) pixels, 32 bits each.
foreach(side 020 030 040 060 100 000)
    expect("\"\\${side}\\${side}\\000\\000\", 1, 32,")
endforeach()
# Every image of the group is stored as PNG: its data starts with the PNG signature.
string(REGEX MATCHALL "RT_ICON \\*/\nBEGIN\n  0x474e5089L" png_images "${rc}")
list(LENGTH png_images png_count)
if(NOT png_count EQUAL 6)
    set(failures "${failures}\n  ${png_count} PNG icon images, expected 6")
endif()

expect("1 24 /* RT_MANIFEST */")
expect("name=\"\"Microsoft.Windows.Common-Controls\"\"")
expect("version=\"\"6.0.0.0\"\"")

if(failures)
    message(FATAL_ERROR "Windows resources of ${OBJECT}:${failures}")
endif()
file(TOUCH ${STAMP})
