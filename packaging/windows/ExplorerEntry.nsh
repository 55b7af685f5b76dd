; The installer's Explorer entry: "Show folder sizes with Ombrelith" on the context menu of
; folders and drives, starting the installed program with the folder. The key goes where the
; installer writes its other keys (SHCTX: all users for a machine-wide install); the
; uninstaller removes it with the program.

!macro AddExplorerEntry
  !insertmacro ExplorerEntryFor Directory
  !insertmacro ExplorerEntryFor Drive
!macroend

!macro ExplorerEntryFor KIND
  WriteRegStr SHCTX "Software\Classes\${KIND}\shell\Ombrelith" "" "Show folder sizes with Ombrelith"
  WriteRegStr SHCTX "Software\Classes\${KIND}\shell\Ombrelith" "Icon" "$INSTDIR\Ombrelith.exe,0"
  WriteRegStr SHCTX "Software\Classes\${KIND}\shell\Ombrelith\command" "" '"$INSTDIR\Ombrelith.exe" "%1"'
!macroend

!macro RemoveExplorerEntry
  DeleteRegKey SHCTX "Software\Classes\Directory\shell\Ombrelith"
  DeleteRegKey SHCTX "Software\Classes\Drive\shell\Ombrelith"
!macroend
