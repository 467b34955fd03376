# The version resource that Windows shows in a binary's properties: product
# Tolvirak, file and product version the project's, the company a setting.
set(TOLVIRAK_COMPANY_NAME "Tolvirak" CACHE STRING
    "The company named in the version resource of the Windows binaries (ASCII)")

# tolvirak_add_version_resource(<target> <description>): the target, a
# program or a DLL, carries the resource with that file description.
function(tolvirak_add_version_resource target description)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(versionFileType VFT_APP)
        set(suffix .exe)
    else()
        set(versionFileType VFT_DLL)
        set(suffix .dll)
    endif()
    set(versionTarget ${target})
    set(versionFileName ${target}${suffix})
    # A quote is doubled in a resource string.
    string(REPLACE "\"" "\"\"" versionCompany "${TOLVIRAK_COMPANY_NAME}")
    string(REPLACE "\"" "\"\"" versionDescription "${description}")
    set(resource "${CMAKE_CURRENT_BINARY_DIR}/${target}Version.rc")
    configure_file("${CMAKE_SOURCE_DIR}/cmake/versionInfo.rc.in" "${resource}" @ONLY)
    target_sources(${target} PRIVATE "${resource}")
endfunction()
