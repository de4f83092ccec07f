# The one reader of exports/ostrel.exports, for every script that needs the
# list (included, also from scripts run with cmake -P).
#
#   ostrel_read_export_list(<file> <prefix>)
#
# sets, in ordinal order:
#   <prefix>_ORDINALS   1, 2, 3, ...
#   <prefix>_NAMES      the plain names (VNADeviceHelper::VNADeviceHelper,
#                       OstrelOpen, ...)
#   <prefix>_KINDS      for each name its argument bytes, or ctor / dtor for
#                       the record's constructor and destructor
#   <prefix>_FUNCTIONS  the functions' names alone
#   <prefix>_CLASS      the record's class, whose constructor and destructor
#                       the list holds
# and stops the run at a line it cannot read, an ordinal out of turn, a
# constructor or destructor of something else, or a list without exactly one
# constructor and one destructor.
function(ostrel_read_export_list file prefix)
  file(STRINGS "${file}" lines)
  set(ordinals "")
  set(names "")
  set(kinds "")
  set(functions "")
  set(class "")
  set(constructors 0)
  set(destructors 0)
  set(expected 1)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    if(NOT line MATCHES "^([0-9]+)[ \t]+([A-Za-z_][A-Za-z0-9_:~]*)[ \t]+([0-9]+|ctor|dtor)[ \t]*$")
      message(FATAL_ERROR "${file}: cannot read \"${line}\"")
    endif()
    set(ordinal ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    set(kind ${CMAKE_MATCH_3})
    if(NOT ordinal EQUAL expected)
      message(FATAL_ERROR "${file}: ordinal ${ordinal} where ${expected} was due")
    endif()
    math(EXPR expected "${expected} + 1")
    if(kind STREQUAL "ctor" OR kind STREQUAL "dtor")
      set(tilde "")
      if(kind STREQUAL "dtor")
        set(tilde "~")
      endif()
      if(NOT name MATCHES "^([A-Za-z_][A-Za-z0-9_]*)::(~?)([A-Za-z_][A-Za-z0-9_]*)$"
         OR NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_3 OR NOT CMAKE_MATCH_2 STREQUAL tilde)
        message(FATAL_ERROR "${file}: \"${name}\" is no ${kind}")
      endif()
      set(class ${CMAKE_MATCH_1})
      if(kind STREQUAL "ctor")
        math(EXPR constructors "${constructors} + 1")
      else()
        math(EXPR destructors "${destructors} + 1")
      endif()
    else()
      list(APPEND functions ${name})
    endif()
    list(APPEND ordinals ${ordinal})
    list(APPEND names ${name})
    list(APPEND kinds ${kind})
  endforeach()
  if(NOT constructors EQUAL 1 OR NOT destructors EQUAL 1)
    message(FATAL_ERROR "${file}: ${constructors} constructors and ${destructors} destructors, "
                        "where the record has one of each")
  endif()
  set(${prefix}_ORDINALS ${ordinals} PARENT_SCOPE)
  set(${prefix}_NAMES ${names} PARENT_SCOPE)
  set(${prefix}_KINDS ${kinds} PARENT_SCOPE)
  set(${prefix}_FUNCTIONS ${functions} PARENT_SCOPE)
  set(${prefix}_CLASS ${class} PARENT_SCOPE)
endfunction()
