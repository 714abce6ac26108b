## OVX-owned English (UK) messages. Identifiers are stable across translations.

common-cancel = Cancel
common-close = Close
common-create = Create
common-apply = Apply
sign-type-code-conflict = Sign type code conflicts with { $code }
sign-type-id-conflict = Sign ID { $candidate } conflicts with { $existing }
sign-type-code-failure =
    The sign type code could not be validated.
    { $details }
sign-type-category-configuration = ({ $category }) — { $configuration }
sign-face-title = Faces — { $configuration } sign
dictionary-groups-selected =
    { $count ->
        [one] { FORMAT_NUMBER($count) } group selected
       *[other] { FORMAT_NUMBER($count) } groups selected
    }
dictionary-selected-groups =
    Selected groups:
    { $names }
dictionary-edit-selected-groups =
    { $count ->
        [one] Only fields you change are applied to the selected group.
       *[other] Only fields you change are applied to the { FORMAT_NUMBER($count) } selected groups.
    }
    Mixed fields keep their current per-item values until you edit them.
dictionary-edit-selected-destinations =
    { $count ->
        [one] Only fields you change are applied to the selected destination.
       *[other] Only fields you change are applied to the { FORMAT_NUMBER($count) } selected destinations.
    }
    Mixed fields keep their current per-item values until you edit them.
dictionary-delete-destinations-affected = Destinations affected: { FORMAT_NUMBER($count) }
dictionary-delete-manual-affected =
    { $faces ->
        [one] Attached manual messages affected: { FORMAT_NUMBER($count) } on { FORMAT_NUMBER($faces) } sign face
       *[other] Attached manual messages affected: { FORMAT_NUMBER($count) } on { FORMAT_NUMBER($faces) } sign faces
    }
dictionary-import-create-summary = Create: destinations { FORMAT_NUMBER($destinations) }, groups { FORMAT_NUMBER($groups) }, memberships { FORMAT_NUMBER($memberships) }, hierarchy rows { FORMAT_NUMBER($hierarchy) }
dictionary-import-diagnostic = { $severity }: { $details }
dictionary-import-diagnostic-row = { $severity }, row { FORMAT_NUMBER($row) }: { $details }
numeric-invalid-value = Enter a valid number.
numeric-option-off = off
numeric-finish-or-cancel = Finish or cancel the numeric edit before continuing.
preferences-finish-numeric-edit = Finish or cancel the numeric edit before changing formatting.
preferences-cancel-numeric-edits = Cancel numeric edits
preferences-menu = Preferences...
preferences-title = User Interface Preferences
preferences-ui-language = Interface language
preferences-formatting-locale = Number and date formatting
preferences-language-unavailable = The requested interface language is unavailable in this build. English (UK) is being used.
preferences-fonts-pending = The requested language is saved. The current language remains active until the required fonts can display it.
project-apply-matching = Matching { $distance } { $unit }
# Matching retains the existing canonical metre comparison regardless of display units.
project-apply-matching-hint = Update items with signing distance enabled and matching the previous default of { $distance } { $unit }, compared at one-tenth of a metre precision.
unit-metre = Metre
language-en-gb = English (UK)
## Application File menu
menu-file = File
## Application Project and Help menus
menu-project = Project
# Generated once as ordinary editable project content.
starter-project-name = My orvanta project
starter-sign-fingerpost = 10° step fingerpost
technical-details = Technical details
reenumeration-affected = Affected signs: { FORMAT_NUMBER($count) }
reenumeration-last-mapping =
    { $count ->
        [one] Last old-to-new sign ID mapping: { FORMAT_NUMBER($count) } entry
       *[other] Last old-to-new sign ID mapping: { FORMAT_NUMBER($count) } entries
    }
reenumeration-change-warning =
    { $count ->
        [one] Sign IDs and codes will change for { FORMAT_NUMBER($count) } sign.
       *[other] Sign IDs and codes will change for { FORMAT_NUMBER($count) } signs.
    }
    Scope: { $scope }
reenumeration-no-signs =
    No signs found.
    Scope: { $scope }
level-caption = { $code } [{ $elevation } { $unit }]
level-caption-description = { $code } [{ $elevation } { $unit } - { $description }]
level-delete-bound-count = Bound destinations ({ FORMAT_NUMBER($destinations) }) and orphan groups ({ FORMAT_NUMBER($groups) }):
unsaved-named-project = "{ $name }" has unsaved changes.
history-undo = Undo
history-redo = Redo
history-undo-description = { history-undo } { $description }
history-redo-description = { history-redo } { $description }
history-create-named-destination = Create destination '{ $name }'
history-move-named-sign = Move sign { $name }
inspector-capacity = { FORMAT_NUMBER($count) } / { FORMAT_NUMBER($max) } messages
inspector-override-states =
    Display status overridden
    Current state: { $current }
    Automatic state: { $automatic }
overlay-capacity-candidates =
    { $count ->
        [one] Considered { FORMAT_NUMBER($count) } merge candidate.
       *[other] Considered { FORMAT_NUMBER($count) } merge candidates.
    }
overlay-capacity-selected = Selected merge reduces { FORMAT_NUMBER($count) } messages, depth { FORMAT_NUMBER($depth) }, utility p={ FORMAT_NUMBER($weight) } c={ FORMAT_NUMBER($coverage) } d={ $distance }.
overlay-trace-other-faces =
    { $count ->
        [one] { FORMAT_NUMBER($count) } destination is resolved on other sign faces.
       *[other] { FORMAT_NUMBER($count) } destinations are resolved on other sign faces.
    }
overlay-route-alternatives =
    { $count ->
        [one] Found { FORMAT_NUMBER($count) } alternative route to this target.
       *[other] Found { FORMAT_NUMBER($count) } alternative routes to this target.
    }
overlay-route-signing-distance =
    { $count ->
        [one] { FORMAT_NUMBER($count) } alternative route was pruned by destination signing distance.
       *[other] { FORMAT_NUMBER($count) } alternative routes were pruned by destination signing distance.
    }
overlay-route-best =
    { $count ->
        [one] { FORMAT_NUMBER($count) } alternative route was pruned by keep-best-route-per-target.
       *[other] { FORMAT_NUMBER($count) } alternative routes were pruned by keep-best-route-per-target.
    }
overlay-route-weight =
    { $count ->
        [one] { FORMAT_NUMBER($count) } alternative route lost on first-hop weight.
       *[other] { FORMAT_NUMBER($count) } alternative routes lost on first-hop weight.
    }
overlay-route-distance =
    { $count ->
        [one] { FORMAT_NUMBER($count) } alternative route lost on equal-weight distance.
       *[other] { FORMAT_NUMBER($count) } alternative routes lost on equal-weight distance.
    }
overlay-route-ties =
    { $count ->
        [one] { FORMAT_NUMBER($count) } alternative route lost on deterministic tie-break.
       *[other] { FORMAT_NUMBER($count) } alternative routes lost on deterministic tie-break.
    }
notice-messages-deleted =
    { $count ->
        [one] Deleted { FORMAT_NUMBER($count) } sign message.
       *[other] Deleted { FORMAT_NUMBER($count) } sign messages.
    }
notice-message-order-migrated =
    { $signs ->
        [one]
            { $faces ->
                [one] Manually ordered after sign-type change
               *[other] Manually ordered { FORMAT_NUMBER($faces) } sign faces after sign-type change
            }
       *[other] Manually ordered { FORMAT_NUMBER($faces) } sign faces across { FORMAT_NUMBER($signs) } signs after sign-type change
    }
notice-project-loaded = Project loaded: { $name }
# Keep the coordinate axis and ASC/DESC qualifiers unambiguous.
enumeration-x-ascending = Left to Right (x ASC)
startup-failure = Orvanta Planner could not start.
