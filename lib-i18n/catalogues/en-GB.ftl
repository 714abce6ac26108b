## OVX-owned English (UK) messages. Identifiers are stable across translations.

common-cancel = Cancel
common-close = Close
common-reset = Reset
common-filter-placeholder = filter
common-create = Create
common-apply = Apply
common-up = Up
common-down = Down
common-reset-default = Reset to default
common-mixed = Mixed
settings-title = Settings
settings-save = Save changes
settings-restore-original = Restore original
settings-restore-defaults = Restore defaults
settings-project = Project settings
settings-signface-labels = Show signface labels
settings-deselect-all = Deselect all
settings-select-all = Select all
settings-pathpoint-labels = Show pathpoint labels
settings-base-size = Base size
settings-label-size = Label size
settings-point-size = Point size
settings-line-width = Line width
settings-base-size-factor = × (base size)
settings-style = Style settings
settings-pathpoint-colour = Pathpoint colour
settings-direction-colour = Decision point / Direction sign colour
settings-identification-colour = Target point / Identification sign colour
settings-navigation-colour = Navigation sign face colour
settings-group-colour = Destination group colour
settings-group-alpha = Destination group alpha
settings-group-saturation-top = Destination group saturation (top)
settings-group-saturation-low = Destination group saturation (lowest)
settings-group-radius-top = Destination group radius (top)
settings-group-radius-low = Destination group radius (lowest)
settings-point-size-factor = × point size
settings-user = User preferences
settings-csv-delimiter = CSV delimiter
settings-csv-bom = CSV include UTF-8 BOM
settings-csv-bom-hint = Start exported CSV files with a UTF-8 byte-order mark so that spreadsheet applications recognise the encoding.
settings-dictionary-suffix = Destination Dictionary suffix
settings-boq-suffix = Sign BoQ suffix
settings-schedule-suffix = Message schedule filename suffix
settings-signface-suffix = Signface message schedule suffix
settings-location-suffix = Location plan filename suffix
settings-dictionary-suffix-hint = Appended to the project file name when the destination dictionary CSV files are exported.
settings-boq-suffix-hint = Appended to the project file name when the sign bill of quantities CSV is exported.
settings-schedule-suffix-hint = Appended to the project file name when the message schedule CSV is exported.
settings-signface-suffix-hint = Appended to the sign or sign face code when its messages are exported as CSV.
settings-location-suffix-hint = Appended to the file names of exported location plans (SVG and PDF).
settings-level-padding = Level view padding
settings-smaller = smaller
settings-larger = larger
settings-zoom-sensitivity = Zoom sensitivity
settings-smoother = smoother
settings-faster = faster
settings-debouncer = Debouncer delay, ms
settings-auto-update = On-the-go message updates
settings-reports = Report export options
sign-type-manager = Sign Type Manager
sign-type-available = Available sign types
sign-type-new-title = Create a new sign type
sign-type-details = Sign type details
sign-type-select-hint = Select a sign type in the list on the left to see its details
sign-type-add = Add
sign-type-clone = Clone
sign-type-delete = Delete
sign-type-save = Save changes
sign-type-select-category = Select a category:
sign-type-code-prompt = Code:
sign-type-face-configuration-prompt = Face configuration:
sign-type-fingerpost-directional = Fingerpost is directional-only.
sign-type-create = Create sign type
sign-type-code = Code
sign-type-code-hint = Complete sign type code, for example DIR01 or LOBBY-A
sign-type-code-blank = Sign type code must not be blank
sign-type-code-control = Sign type code must not contain control characters
sign-type-code-conflict = Sign type code conflicts with { $code }
sign-type-id-conflict = Sign ID { $candidate } conflicts with { $existing }
sign-type-code-failure =
    The sign type code could not be validated.
    { $details }
sign-type-category-configuration = ({ $category }) — { $configuration }
sign-type-colour = Colour
sign-type-description = Description
sign-type-description-hint = Optional short description shown next to the sign type code.
sign-type-fixing = Fixing
sign-type-connectivity = Connectivity
sign-type-power = Power
sign-type-data = Data
sign-type-drawing-reference = Drawing reference
sign-type-drawing-reference-hint = Optional drawing reference.
sign-type-outline-specifications = Outline specifications
sign-type-long-description-hint = An optional free-text long description of the sign type.
sign-type-navigation-subcategory = Navigation sub-category
sign-type-faces = Faces
sign-face-title = Faces — { $configuration } sign
sign-face-capacity = Message capacity
sign-face-directions = Acceptable directions
sign-face-side = Side { $name }
sign-face-active = Active face
sign-face-add-first = Add at least one face to edit its properties
sign-face-label = Label
sign-face-rotation = Rotation
sign-face-offset = Relative offset
sign-face-offset-hint = A relative face offset from the centre of the sign
sign-face-reset-offset = Reset to zero
sign-face-fingerpost-settings = Fingerpost settings
sign-face-sensitivity = Sensitivity °
sign-face-tolerance = Tolerance:
sign-face-direction-count = Number of directions:
sign-face-sign-capacity = Message capacity per sign:
sign-face-direction-capacity = Message capacity per direction:
sign-face-add = Add face
sign-face-delete = Delete face
sign-face-capacity-initial = initial:
sign-face-capacity-step = step:
sign-face-capacity-max = max:
sign-type-selector-hint = Select a sign type for the new sign face
sign-mounting-door = Door
sign-mounting-flag = Flag
sign-mounting-floor = Floor
sign-mounting-facade = Façade
sign-mounting-freestanding = Freestanding
sign-mounting-overhead = Overhead
sign-mounting-wall = Wall
sign-navigation-directory = Directory
sign-navigation-lift = Lift
sign-navigation-map = Map
sign-navigation-staircase = Staircase
sign-configuration-single = Single-sided
sign-configuration-double = Double-sided flat
sign-configuration-multi = Multi-sided
sign-configuration-fingerpost = Fingerpost
sign-dimensions = Dimensions, { $unit }
sign-dimension-width = w:
sign-dimension-height = h:
sign-dimension-depth = d:
dictionary-all-destinations = All destinations
dictionary-groups-selected =
    { $count ->
        [one] { FORMAT_NUMBER($count) } group selected
       *[other] { FORMAT_NUMBER($count) } groups selected
    }
dictionary-selected-groups =
    Selected groups:
    { $names }
dictionary-edit = Edit
dictionary-unbind = Unbind
dictionary-unbind-destinations = Unbind destinations
dictionary-detach = Detach ✋ from sign faces
dictionary-delete-destinations = Delete destinations
dictionary-collapse-recursively = Collapse recursively
dictionary-expand-recursively = Expand recursively
dictionary-group = Group
dictionary-destinations = Destinations
dictionary-all = All
dictionary-delete = Delete
dictionary-delete-group-only = Group only…
dictionary-delete-destinations-prompt = Destinations…
dictionary-delete-all = All…
dictionary-group-destinations = Group destinations
dictionary-new-title = New Destination
dictionary-edit-title = Edit Destination
dictionary-edit-group-title = Edit Destination Group
dictionary-edit-selection-title = Edit Destinations
dictionary-edit-groups-title = Edit Destination Groups
dictionary-properties = Destination properties
dictionary-group-properties = Group properties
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
dictionary-max-signing-distance = Max signing distance
dictionary-expand-threshold = Expand threshold
dictionary-expand-ambiguity = Expand on ambiguity
dictionary-mixed-values = Mixed values
dictionary-enter-number = Enter a number
dictionary-empty-clears = Empty text clears the field
dictionary-invalid-integer = Enter a whole number, or leave the field empty to unset it
dictionary-clear-optional = Apply empty text to clear this optional field.
dictionary-preview = Preview
dictionary-inactive = Inactive
dictionary-is-active = Is active
dictionary-mixed-hint = This field has mixed values. Edit it, or click here to apply the current draft value to the whole selection.
dictionary-changed = Changed
dictionary-member-destinations = Member destinations
dictionary-no-member-destinations = No destinations are members of this group yet.
dictionary-all-related = All destinations are already related to this group.
dictionary-member-groups = Member of groups
dictionary-no-member-groups = This destination is not a member of any groups yet.
dictionary-all-groups = This destination already belongs to all groups.
dictionary-remove = Remove
dictionary-add = Add
dictionary-added = Added
dictionary-removed = Removed
dictionary-select-destination = Select destination
dictionary-select-group = Select group
dictionary-member-groups-hint =
    Member of groups:
    { $names }
dictionary-attached-messages-hint =
    Attached manual messages:
    { $names }
dictionary-bound-target-hint = Bound target point: { $names }
dictionary-connected-levels =
    Connected levels:
    { $names }
dictionary-filter-path = PATH
dictionary-filter-path-hint = Shown only as the path to matching destinations or groups further down.
dictionary-filter-collapsed-hint = Collapsed in the filtered view. Click to show the matching items inside.
dictionary-filter-expanded-hint = Expanded by the filter to reveal matching items. Click to collapse.
dictionary-delete-groups = Delete destination groups
dictionary-delete-selection = Delete selection
dictionary-delete-destinations-action = Unbind target points, detach manual messages, and delete destinations
dictionary-delete-groups-action = Detach manual messages and delete groups
dictionary-delete-all-action = Unbind target points, detach manual messages, and delete groups and destinations
dictionary-delete-selection-action = Unbind target points, detach manual messages, and delete selection
dictionary-delete-destinations-affected = Destinations affected: { FORMAT_NUMBER($count) }
dictionary-delete-groups-affected = Groups affected: { FORMAT_NUMBER($count) }
dictionary-delete-targets-affected = Bound target points affected: { FORMAT_NUMBER($count) }
dictionary-delete-manual-affected =
    { $faces ->
        [one] Attached manual messages affected: { FORMAT_NUMBER($count) } on { FORMAT_NUMBER($faces) } sign face
       *[other] Attached manual messages affected: { FORMAT_NUMBER($count) } on { FORMAT_NUMBER($faces) } sign faces
    }
dictionary-import-title = Import Destination Dictionary CSV
dictionary-import-file-filter = Destination Dictionary CSV bundle
dictionary-import-source = Source: { $source }
dictionary-import-files = Files:
dictionary-import-sync = Replace/sync existing destinations and groups
dictionary-import-sync-hint = Supplied destinations CSV syncs destination/group definitions. Supplied memberships CSV syncs memberships and hierarchy rows.
dictionary-import-create-missing = Create new destinations/groups without IDs
dictionary-import-confirm = Confirm import
dictionary-import-summary = Summary
dictionary-import-create-summary = Create: destinations { FORMAT_NUMBER($destinations) }, groups { FORMAT_NUMBER($groups) }, memberships { FORMAT_NUMBER($memberships) }, hierarchy rows { FORMAT_NUMBER($hierarchy) }
dictionary-import-update-summary = Update: destinations { FORMAT_NUMBER($destinations) }, groups { FORMAT_NUMBER($groups) }, memberships { FORMAT_NUMBER($memberships) }, hierarchy rows { FORMAT_NUMBER($hierarchy) }
dictionary-import-remove-summary = Remove: destinations { FORMAT_NUMBER($destinations) }, groups { FORMAT_NUMBER($groups) }, memberships { FORMAT_NUMBER($memberships) }, hierarchy rows { FORMAT_NUMBER($hierarchy) }
dictionary-import-skip-summary = Skip: destinations { FORMAT_NUMBER($destinations) }, groups { FORMAT_NUMBER($groups) }, memberships { FORMAT_NUMBER($memberships) }, hierarchy rows { FORMAT_NUMBER($hierarchy) }
dictionary-import-cleanup = Cleanup: target bindings cleared { FORMAT_NUMBER($bindings) }, manual messages removed { FORMAT_NUMBER($messages) }
dictionary-import-no-changes = No dictionary changes planned.
dictionary-import-blocked = Blocked: errors { FORMAT_NUMBER($errors) }, warnings { FORMAT_NUMBER($warnings) }
dictionary-import-warnings = Ready with warnings: { FORMAT_NUMBER($warnings) }
dictionary-import-ready = Ready to import.
dictionary-import-no-diagnostics = No diagnostics.
dictionary-import-reading = Reading the CSV files…
dictionary-import-info = Info
dictionary-import-warning = Warning
dictionary-import-error = Error
dictionary-import-diagnostic = { $severity }: { $details }
dictionary-import-diagnostic-row = { $severity }, row { FORMAT_NUMBER($row) }: { $details }
destination-new = New destination
destination-find = Find
destination-find-hint = Message, level
destination-levels = Levels
destination-clear = Clear
destination-clear-filters = Clear filters
destination-export-csv = Export CSV
destination-export-template = Export CSV Template
destination-import-csv = Import CSV
destination-import-hint = Imports the Destination Dictionary CSV ZIP bundle.
destination-filter-active =
    Showing active only.
    Click to show inactive destinations and groups.
destination-filter-inactive =
    Showing inactive only.
    Click to show both active and inactive destinations and groups.
destination-filter-all-activity =
    Showing both active and inactive.
    Click to only show active destinations and groups.
destination-filter-all-attachments =
    Showing all destinations and groups, regardless of manual message attachment.
    Click to show only items attached to sign faces as manual messages.
destination-filter-attached =
    Showing only destinations and groups attached to sign faces as manual messages.
    Click to show only items not attached as manual messages.
destination-filter-detached =
    Showing only destinations and groups not attached to sign faces as manual messages.
    Click to clear this filter.
destination-filter-all-bindings =
    Showing both bound and unbound destinations.
    Click to show only bound destinations.
destination-filter-bound =
    Showing only bound destinations.
    Click to show only unbound destinations.
destination-filter-unbound =
    Showing only unbound destinations.
    Click to show all destinations.
destination-column-message = Main message
destination-column-level = Level
destination-column-message-1 = Message 1
destination-column-message-2 = Message 2
destination-column-weight = Weight
destination-column-ambiguity =
    Expand on
    ambiguity
destination-column-active = Active
destination-signing-distance-hint = Maximum distance from the decision point at which the destination can be displayed on a sign face.
destination-weight-hint =
    Higher relative weight gives the destination higher priority for placement on the sign face.
    Values range from 1 to 100; the default is 50.
destination-signing-distance-header =
    Max Signing
    Distance, { $unit }
destination-search = Search destinations
destination-no-matches = No matching destinations
destination-selector-destination = Destination
destination-selector-group = Group
destination-selector-row = { $name } [{ $kind }]
destination-selector-with-level = { $name } [{ $kind } - { $level }]
group-signing-distance-hint = Maximum distance from the decision point at which the group can be displayed on a sign face.
group-expand-threshold-hint =
    When set, the group remains expanded while the distance to the decision point is below the threshold.
    When off, no distance threshold keeps the group open, and it collapses whenever it would otherwise be allowed to collapse.
group-ambiguity-override-hint =
    Ambiguity occurs when a group’s destinations are reachable via different directions on the same sign face. By default, this causes the group to expand.
    This flag overrides that behaviour and forces the group to collapse or expand regardless of the ambiguity. This can be useful in some routing scenarios.
group-expand-distance-header =
    Expand
    Threshold, { $unit }
numeric-invalid-value = Enter a valid number.
numeric-option-off = off
numeric-finish-or-cancel = Finish or cancel the numeric edit before continuing.
ambiguity-auto = Auto
ambiguity-expand = Expand
ambiguity-collapse = Collapse
message-mode-text-short = T
message-mode-number-short = n
message-mode-text = Text mode
message-mode-number = Number mode
message-number-unset = Unset
message-number-invalid = Invalid number
message-number-out-of-range = Out of range
message-number-range-hint = Enter a whole number from −9223372036854775808 to 9223372036854775807
message-number-unset-hint = No number is set
message-number-fallback-hint = No number is set. Fallback text: { $text }
message-font-order = Font order
message-font-order-hint = Ordered fallback fonts for destination dictionary text fields.
message-sort-order = Message sort order
message-project-locale = Project locale
message-project-locale-hint = The locale whose alphabetical rules order message texts on sign faces.
message-sort-priority = Sort priority
message-direction-order-icons = Direction sort order and icons
message-reset-manual-order = Reset manual ordering on all sign faces
message-baseline-font = Latin extended, Greek, Cyrillic
message-sort-weight = Weight
message-sort-direction = Direction
message-sort-message = Message
message-sort-distance = Distance
preferences-finish-numeric-edit = Finish or cancel the numeric edit before changing formatting.
preferences-cancel-numeric-edits = Cancel numeric edits
preferences-menu = Preferences...
preferences-title = User Interface Preferences
preferences-ui-language = Interface language
preferences-formatting-locale = Number and date formatting
preferences-personal-description = These preferences belong to this application or browser profile.
preferences-language-unavailable = The requested interface language is unavailable in this build. English (UK) is being used.
preferences-formatting-unavailable = The requested formatting locale is unavailable in this build. English (UK) formatting is being used.
preferences-fonts-pending = The requested language is saved. The current language remains active until the required fonts can display it.
calibration-mode = ← Calibration mode →
calibration-title = Drawing calibration
calibration-help-title = Calibrating the drawing
calibration-help-continue = Continue
calibration-intro-offset = Calibration matches the drawing to real-world measurements and places the level's origin at the given offset.
calibration-intro = Calibration matches the drawing to real-world measurements, so that distances on the plan are correct.
calibration-steps-title = How to calibrate
calibration-steps =
    1. Drag a rectangle over a part of the drawing whose real size you know. Hold Shift to draw a square.
    2. Enter the real width and height of the rectangle.
    3. Confirm to apply the calibration.
calibration-offset-explanation = The bottom-left corner of the rectangle marks the origin, moved by the offset.
calibration-size = Rectangle size
calibration-confirm = Confirm
calibration-confirm-hint = Apply this calibration to the drawing.
calibration-required-data = Enter the size of the selected rectangle first.
calibration-cancel-hint = Leave calibration mode without applying a calibration.
calibration-drag-square = Drag to select a square of known size
calibration-drag = Drag to select an area of known size (hold Shift for a square)
calibration-select-larger = Select a larger area
project-walking-unit = Walking distances
project-sign-unit = Sign dimensions
project-output-language = Output language
project-output-formatting = Output formatting
project-finish-numeric-edit = Finish the numeric edit before changing units.
project-geometry-unit = Geometry unit
project-measurement-preset = Measurement preset
project-presentation = Presentation and reports
project-properties-menu = Project properties...
project-properties-title = Project Properties
project-message-display-title = Message display
project-message-display-menu = Message display...
project-sign-types-menu = Sign Type Manager...
project-levels-menu = Level Manager...
project-destinations-menu = Destination Dictionary...
project-settings-menu = Settings...
project-message-collation = Message collation
project-message-ordering-locale = Message ordering locale
project-name = Project name
project-description = Description
project-description-hint = Optional free-text description up to 500 chars
project-sign-enumeration = Sign Instance enumeration
project-group-prefix = Default group prefix
project-group-prefix-hint = Prefix of the names proposed for new destination groups.
project-group-disclosure-distance = Default group disclosure distance
project-group-disclosure-hint = Distance from the decision point up to which destination groups are shown expanded on sign faces.
project-signing-distance = Default signing distance
project-signing-distance-hint = Limit given to destinations and destination groups when their signing distance is switched on.
project-distance-step = Default distance step
project-distance-step-hint = Step used when dragging distance values.
project-route-pruning = Best-route pruning
project-route-pruning-hint = Default for new decision points: keep only the shortest route to each target.
project-shortest-route = Keep only the shortest route per target
project-reset-decision-points = Reset all decision points
project-reset-decision-points-hint = Apply the current project default to every decision point.
project-aggregation-guard = Message aggregation guard
project-aggregation-guard-hint = Default for new decision points: keep the expansion of shared destination groups consistent across signs.
project-sync-expansion = Sync destination groups expansion across signs
project-enable-on-creation = Enable on creation
project-enable-on-creation-hint = Give fresh destinations and destination groups an enabled limit at the project default.
project-apply-changes-to = Apply changes to
project-destinations = destinations
project-destination-groups = destination groups
project-apply-all = All
project-apply-enabled = Enabled only
project-apply-matching = Matching { $distance } { $unit }
project-apply-select-scope-hint = Tick destinations, destination groups or both to choose where the new defaults apply.
project-apply-all-destinations-hint = Update every destination, including those with signing distance switched off.
project-apply-all-groups-hint = Update every destination group, including those with signing distance switched off.
project-apply-all-hint = Update every destination and destination group, including those with signing distance switched off.
project-apply-enabled-hint = Update only items with signing distance enabled.
# Matching retains the existing canonical metre comparison regardless of display units.
project-apply-matching-hint = Update items with signing distance enabled and matching the previous default of { $distance } { $unit }, compared at one-tenth of a metre precision.
project-file-filter = Orvanta Planner Project
measurement-preset-metric = Metric
measurement-preset-imperial = Imperial
measurement-preset-custom = Custom
unit-millimetre = Millimetre
unit-centimetre = Centimetre
unit-metre = Metre
unit-kilometre = Kilometre
unit-inch = Inch
unit-foot = Foot
unit-yard = Yard
unit-mile = Mile
language-en-gb = English (UK)

## Application File menu

menu-file = File

## Application Project and Help menus

menu-project = Project
menu-help = Help
menu-edit = Edit
menu-show-levels = Show Levels
menu-messages = Messages
file-new-project = New Project...
file-open-project = Open Project...
file-recent-projects = Recent Projects
file-clear-recents = Clear the list
file-save = Save
file-save-as = Save As...
file-save-project = Save project
file-close-project = Close Project
file-export-reports = Export project reports ...
file-quit = Quit
file-close-project-help =
    Closes the current project.
    Make sure you save your changes before closing.
file-filter-zip = ZIP files
help-check-updates = Check for Updates...
help-shortcuts = OVX Shortcuts...
help-shortcuts-hint = Opens the Orvanta Planner's Shortcuts help article in the browser.
help-contents = Help contents...
help-contents-hint = Opens the Orvanta Planner's help contents in the browser.
help-glossary = OVX Glossary...
help-glossary-hint = Opens the Orvanta Planner's Glossary help article in the browser.
help-samples = Sample Projects...
help-samples-hint = Opens the Orvanta Planner's Sample Projects help article in the browser.
help-about = About...
# Generated once as ordinary editable project content.
starter-project-name = My orvanta project
starter-level-ground = Ground
starter-group-prefix = Group
starter-sign-standard = Std w/icon 400x250
starter-sign-double = 2S w/icon 400x250
starter-sign-wall = Wall 900x1200
starter-sign-overhead = 2-Sided Overhead 1200x300
starter-sign-totem = 4-Sided Totem 600x1500x600
starter-sign-directory = Directory 900x1200
starter-sign-fingerpost = 10° step fingerpost
starter-new-level = New Level
starter-copied-level = Clone of { $code }. { $description }
creation-title = New project
creation-description = Choose project conventions before creating starter content.
creation-discard-title = Discard new-project choices?
creation-discard-prompt = Your changes to these choices will be lost.
creation-error = The project could not be created. Check the output language and formatting choices.
technical-details = Technical details
enumeration-defaults-hint = Saving these defaults does not change existing Sign IDs. Use Re-enumerate Sign IDs to rebuild their numbering.
# Keep the coordinate axis and ASC/DESC qualifiers unambiguous.
enumeration-x-ascending = Left to Right (x ASC)
enumeration-x-descending = Right to Left (x DESC)
enumeration-y-ascending = Bottom to Top (y ASC)
enumeration-y-descending = Top to Bottom (y DESC)
enumeration-first = First
enumeration-then = then
enumeration-coordinate-hint = X increases to the right; Y increases upward.
enumeration-grid-tolerance = with grid tolerance
enumeration-grid-tolerance-hint = Maximum row or column span. Zero uses exact coordinates.
sort-ascending = Ascending
sort-descending = Descending
font-arabic = Arabic
font-sc = Chinese, Simplified (SC)
font-tc = Chinese, Traditional (TC)
font-hk = Chinese, Hong Kong (HK)
font-jp = Japanese (JP)
font-kr = Korean (KR)
direction-forward = Forward
direction-left = Left
direction-right = Right
direction-up-left = Up Left
direction-up-right = Up Right
direction-down-left = Down Left
direction-down-right = Down Right
direction-backward = Backward
direction-forward-then-right = Forward then right
direction-forward-then-left = Forward then left
direction-right-then-forward = Right then forward
direction-left-then-forward = Left then forward
direction-turn-clockwise = U-turn (clockwise)
direction-turn-anticlockwise = U-turn (anticlockwise)
direction-none = None
direction-available-hint = Directions in which this sign face can show messages.
icon-arrow-up = Arrow up
icon-arrow-down = Arrow down
icon-arrow-left = Arrow left
icon-arrow-right = Arrow right
icon-arrow-up-left = Arrow up-left
icon-arrow-up-right = Arrow up-right
icon-arrow-down-left = Arrow down-left
icon-arrow-down-right = Arrow down-right
locale-search = Search language, country or code
locale-no-matches = No matching locales
report-unbound = UNBOUND
report-unknown-sign = Unknown
report-target-label = { $label } ({ $point })
report-export-title = Export project report
report-export-plan-title = Export location plan
report-include-levels = Information to include in the report for each level:
report-override-hint = These output choices apply to this export only. The next export starts from Project Properties.
report-export-action = Export report
report-export-error = Unable to export the report. Check the output language, formatting and required fonts.
report-column-level = Level
report-column-plan = Location plan
report-column-boq = BoQ
report-column-messages = Message schedule
report-formats = Select the formats to export the location plans to:
report-format-svg = SVG
report-format-svg-hint =
    Scalable Vector Graphics (SVG). Ideal for web and print.
    Some SVG features (symbols, transforms) may not be supported in all editors.
report-format-pdf = PDF
report-format-pdf-hint = Portable Document Format (PDF). Widely supported. Fonts are embedded for convenience.
report-content = Include in the exported location plans:
report-content-signs = Signs
report-content-targets = Target points
report-content-labels = with labels
report-content-associations = sign associations
report-content-decisions = Decision points
report-content-paths = Paths
report-content-paths-hint = Including paths also includes supportive points.
report-yes = yes
report-no = no
report-unknown-target = Unknown target point
report-csv-format = CSV format
report-csv-compatible = Compatible
report-csv-compatible-explanation = Keeps standard column names and numeric formats for existing CSV workflows and OVX re-import where supported.
report-csv-localised = Localised report
report-csv-localised-explanation = Uses the output language, regional formatting and project measurement units for readable reports. Not for OVX re-import.
report-csv-plan-explanation = PDF and SVG location plans always use the output language and formatting above, whichever CSV format you choose.
notice-selection-copied = Copied selection to clipboard
notice-selection-cut = Cut selection to clipboard
notice-selection-pasted = Pasted selection
notice-image-copied =
    Selection copied as an image.
    Paste it into the app of your choice.
notice-project-loaded = Project loaded: { $name }
notice-project-saved = Project saved to { $path }
notice-operation-failed = The operation could not be completed.
notice-operation-warning = The operation reported a problem.
notice-duplicate-sign-number = Duplicate sign number detected on level { $level }: { $number } (e.g., { $example }). Consider re-enumerating sign IDs.
notice-duplicate-sign-id = Duplicate sign ID detected: { $id }. Consider re-enumerating sign IDs.
notice-tsv-copied = Tab-separated values copied to clipboard
notice-change-reverted = Change reverted: { $description }
notice-change-reapplied = Change reapplied: { $description }
notice-model-ready = Ready.
notice-drawing-loading = Loading drawing for level { $level } from { $name }
notice-drawing-loaded = Loaded drawing for level { $level } from { $name }
notice-drawing-load-failed = Failed to load drawing from '{ $name }'.
notice-level-drawing-unreadable = The drawing of level { $level } cannot be shown. Import it again.
notice-font-unavailable = The { $font } font could not be loaded. Texts that need it may show empty boxes.
notice-calibration-cancelled = The drawing needs to be calibrated before use.
notice-calibration-too-small = Calibration area is too small. Please select a larger rectangle.
notice-unsupported-startup-file = Ignoring startup file with unsupported extension.
notice-unsupported-open-file = Ignoring OS open request for unsupported file: { $path }
notice-no-dropped-project = Dropped files did not include a .ovx project.
notice-destination-group-exists = Group { $name } already exists with the selected destinations
notice-sign-messages-regenerated = Regenerated sign messages for { $sign }.
notice-messages-regenerated = Regenerated sign messages.
notice-pathnet-updated = Updated the path network.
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
splash-new-project = Create new project
splash-open-project = Open project
splash-recent-projects = Recent projects
splash-no-recents = No recent projects
splash-drop-project = Or drag and drop a project (.ovx) file anywhere in the application window.
about-title = About Orvanta Planner
about-built = Built { $timestamp }
about-configuration = Configuration: { $profile } ({ $fingerprint })
app-description = Signage location plans, message and sign type schedules generator
app-copyright = © Orvanta Planner. All rights reserved.
app-beta-warning = Beta version.
view-auto-fit = Auto fit
view-auto-fit-hint = Auto zooms and centres all level views to fit their respective windows.
view-symbol-size = Symbol size:
view-signface-labels = Signface labels:
view-pathpoint-labels = Pathpoint labels
level-manager-title = Level Manager
level-unassigned = Unassigned
level-missing = Missing: { $code }
level-missing-current = Current value refers to a missing level
level-caption = { $code } [{ $elevation } { $unit }]
level-caption-description = { $code } [{ $elevation } { $unit } - { $description }]
level-none-defined = No levels defined.
level-combo-hint = Select a level
level-delete-title = Delete level
level-delete-question = Delete level { $code }?
level-delete-network-warning = This will also remove the path network and all sign data.
level-delete-destinations-hint = Choose how related destination dictionary entries should be handled.
level-delete-bound-count = Bound destinations ({ FORMAT_NUMBER($destinations) }) and orphan groups ({ FORMAT_NUMBER($groups) }):
level-delete-manual-destinations = Attached manual destinations ({ FORMAT_NUMBER($count) }):
level-delete-manual-groups = Attached manual groups ({ FORMAT_NUMBER($count) }):
level-no-bound-destinations = No bound destinations on this level.
level-no-manual-destinations = No manually attached destinations on this level.
level-no-manual-groups = No manually attached groups on this level.
level-delete-undo-hint = You can undo this change until the next time you save the project.
level-unbind = Unbind
level-detach = Detach
level-transform-model-hint = If checked, pathpoint and signface coordinates shift and scale to match the new level's metrics.
level-destination-handling = Destination handling
level-no-destination-action = No destination action
level-no-destination-action-hint = Do not touch destinations; cloned target points remain unbound.
level-clone-destinations = Clone destinations
level-clone-destinations-hint = Clone bound destinations and the minimal group scaffold needed by those destinations.
level-message-transform = Message transform
level-keep-messages = Keep messages
level-keep-messages-hint = Clone destination and group messages unchanged.
level-prefix-messages = Prefix text main messages
level-prefix-messages-hint = Prepend a prefix to cloned destination and group main messages that are in text mode.
level-prefix-placeholder = Prefix
level-prefix-hint = Applied only to destination and group main messages in text mode.
level-offset-messages = Offset numeric main messages
level-offset-messages-hint = Increase or decrease cloned destination and group numeric main messages.
level-offset-value-hint = Added to each cloned numeric main message; can be negative.
level-space-metrics = Space metrics
level-metrics-control = Controlled by
level-metrics-manual = Manually
level-metrics-calibration = Drawing calibration
level-metrics-calibration-hint =
    Manual adjustments are only possible when no level drawing is present.
    When a level drawing is present, the metrics are automatically calculated based on drawing calibration information.
level-origin-offset = Origin offset
level-size = Size
level-bottom-left = Bottom-left point
level-top-right = Top-right point
level-transform-model = Transform model
level-list-title = Levels
level-list-hint = Available levels, ordered by elevation and then by name
level-details = Level details
level-save = Save changes
level-new-title = Create a new level
level-create = Create new level
level-clone-title = Cloning a level
level-clone = Clone
level-add = Add
level-delete = Delete
level-select-hint = Select a level in the list on the left to see details
level-code = Code
level-code-placeholder = Enter a unique level code, max 10 characters
level-code-hint = Short level code. Used as a prefix in SignFace IDs
level-description = Description
level-description-hint = Description of the level, e.g. Ground level
level-elevation = Elevation
level-elevation-hint =
    Level elevation above ground.
    Unique for each level.
reenumeration-title = Re-enumerate Sign IDs
reenumeration-select-scope = Select Scope
reenumeration-type-level = Selected sign type on the selected level
reenumeration-type-project = Selected sign type across the project (all levels)
reenumeration-level = All sign IDs at the selected level
reenumeration-project = Entire project (all sign types, all levels)
reenumeration-scope-type-level = sign type { $sign_type } on level { $level }
reenumeration-scope-type = sign type { $sign_type }
reenumeration-scope-level = level { $level }
reenumeration-scope-project = entire project
reenumeration-scope-unset = no scope selected
reenumeration-affected = Affected signs: { FORMAT_NUMBER($count) }
reenumeration-last-mapping =
    { $count ->
        [one] Last old-to-new sign ID mapping: { FORMAT_NUMBER($count) } entry
       *[other] Last old-to-new sign ID mapping: { FORMAT_NUMBER($count) } entries
    }
reenumeration-copy-mapping = Copy mapping
reenumeration-copy-mapping-hint = Copies the most recent old-to-new sign ID mapping to the clipboard as tab-separated values (TSV).
reenumeration-run = Re-enumerate
reenumeration-invalid-scope = Please select a valid scope.
reenumeration-no-signs =
    No signs found.
    Scope: { $scope }
reenumeration-no-sign-types = No sign types defined.
reenumeration-sign-type = Sign type
reenumeration-confirm-title = Re-enumerate sign IDs?
reenumeration-no-undo = This action cannot be undone.
reenumeration-change-warning =
    { $count ->
        [one] Sign IDs and codes will change for { FORMAT_NUMBER($count) } sign.
       *[other] Sign IDs and codes will change for { FORMAT_NUMBER($count) } signs.
    }
    Scope: { $scope }
reenumeration-mapping-after = You will be able to copy the old-to-new mapping to the clipboard after re-enumeration.
pane-message-schedule = Message Schedule
pane-no-selection = Nothing selected
pane-destinations = Destination Dictionary
pane-planner = Planner View
pane-boq = Sign BoQ
pane-signface = Signface { $sign }
pane-unknown-level = Unknown Level
pane-group = Group
pane-missing = Missing pane
pathpoint-kind-decision = Decision
pathpoint-kind-target = Target
pathpoint-kind-supportive = Supportive
edit-copy-objects = Copy as OVX objects
edit-cut-objects = Cut as OVX objects
edit-copy-image = Copy as Image
edit-paste = Paste
edit-delete = Delete
edit-reenumerate = Re-enumerate Sign IDs...
edit-reenumerate-hint = Re-enumerate sign IDs within a chosen scope.
messages-generate = Generate
messages-regenerate = Re-generate
messages-generate-hint = Generates new automatic messages or updates existing ones. Messages keep their marked state where possible, new ones are marked for display, and manual messages are left unchanged.
messages-auto-update = Keep updating on the go
messages-auto-update-hint = Messages follow changes of the path network and sign faces after the debouncer delay, keeping their marked state where possible.
messages-remove-manual = Remove manual only
messages-remove-manual-hint = Removes all manual Messages from the project.
messages-remove-automatic = Remove automatic only
messages-remove-automatic-hint = Removes all automatic Messages from the project.
messages-remove-all = Remove all
messages-remove-all-hint = Removes all automatic and manual Messages from the project.
messages-rebuild = Remove all and re-generate
messages-rebuild-hint = Removes all automatic and manual Messages from the project and then re-generates the automatic ones.
unsaved-title = Unsaved Changes
unsaved-named-project = "{ $name }" has unsaved changes.
unsaved-current-project = The current project has unsaved changes.
unsaved-before-close = Save before you close the project?
unsaved-before-new = Save before you start a new project?
unsaved-before-open = Save before you open another project?
unsaved-before-quit = Save before you quit the application?
unsaved-save = Save
unsaved-discard = Don't Save
saving-title = Saving
saving-project = Writing project to disk...
fonts-retry = Retry font loading
history-undo = Undo
history-redo = Redo
history-undo-description = { history-undo } { $description }
history-redo-description = { history-redo } { $description }
history-update-project-name = Update project name
history-set-metric-measurements = Set metric measurements
history-set-imperial-measurements = Set imperial measurements
history-set-selected-messages-visible = Set selected messages visible
history-set-selected-messages-hidden = Set selected messages hidden
history-drop-target-destination = Drop destination on target
history-reset-decision-point-message-aggregation-guard = Reset decision point message aggregation guard
history-reset-decision-point-route-selection = Reset decision point route selection
history-reset-message-visibility-overrides = Reset message visibility overrides
history-reset-project-message-order = Reset project message order
history-reset-selected-message-order = Reset selected message order
history-set-length-unit = Set length unit
history-set-project-presentation = Set project presentation
history-set-sign-instance-enumeration = Set sign instance enumeration
history-update-automatic-signing-distance-enablement = Update automatic signing distance enablement
history-update-default-decision-point-route-selection = Update default decision point route selection
history-update-default-destination-msg-mode = Update default destination message mode
history-update-default-distance-step = Update default distance step
history-update-default-group-disclosure-distance = Update default group disclosure distance
history-update-default-group-name-prefix = Update default group name prefix
history-update-default-message-aggregation-guard = Update default message aggregation guard
history-update-default-signing-distance = Update default signing distance
history-update-project-description = Update project description
history-update-project-message-display = Update project message display
history-update-universal-font-order = Update universal font order
history-create-destination = Create destination
history-activate-destinations = Activate destinations
history-deactivate-destinations = Deactivate destinations
history-activate-destination-groups = Activate destination groups
history-deactivate-destination-groups = Deactivate destination groups
history-delete-destination = Delete destination
history-update-destination = Update destination
history-create-named-destination = Create destination '{ $name }'
history-delete-named-destination = Delete destination '{ $name }'
history-update-named-destination = Update destination '{ $name }'
history-create-destination-group = Create destination group
history-delete-destination-group = Delete destination group
history-update-destination-group = Update destination group
history-create-named-destination-group = Create destination group '{ $name }'
history-delete-named-destination-group = Delete destination group '{ $name }'
history-update-named-destination-group = Update destination group '{ $name }'
history-bind-target-destination = Bind target destination
history-create-target-destination = Create target destination
history-delete-destination-groups = Delete destination groups
history-delete-destinations = Delete destinations
history-delete-selection = Delete selection
history-detach-manual-messages = Detach manual messages
history-drop-target-destinations = Drop destinations on targets
history-import-destination-dictionary = Import destination dictionary
history-import-destination-dictionary-csv = Import destination dictionary CSV
history-unbind-target-destination = Unbind target destination
history-unbind-target-points = Unbind target points
history-update-destination-dictionary = Update destination dictionary
history-update-destination-group-ambiguity-override = Update destination-group ambiguity override
history-update-destination-group-expand-distance = Update destination-group expand distance
history-update-destination-group-membership = Update destination-group membership
history-update-destination-group-message = Update destination-group message
history-update-destination-group-properties = Update destination-group properties
history-update-destination-group-signing-distance = Update destination-group signing distance
history-update-destination-group-weight = Update destination-group weight
history-update-destination-hierarchy-override = Update destination hierarchy override
history-update-destination-message = Update destination message
history-update-destination-properties = Update destination properties
history-update-destination-signing-distance = Update destination signing distance
history-update-destination-weight = Update destination weight
history-calibrate-level-drawing = Calibrate level drawing
history-calibrate-named-level-drawing = Calibrate level { $name } drawing
history-copy-level = Copy level
history-copy-named-level = Copy level { $name }
history-create-level = Create level
history-create-named-level = Create level { $name }
history-delete-level = Delete level
history-delete-named-level = Delete level { $name }
history-import-level-drawing = Import level drawing
history-import-named-level-drawing = Import level { $name } drawing
history-remove-level-drawing = Remove level drawing
history-remove-named-level-drawing = Remove level { $name } drawing
history-update-level = Update level
history-update-named-level = Update level { $name }
history-create-manual-sign-message = Create manual sign message
history-create-named-sign = Create sign { $name }
history-create-named-sign-type = Create sign type { $name }
history-create-signs = Create signs
history-delete-manual-sign-message = Delete manual sign message
history-delete-named-sign = Delete sign { $name }
history-delete-named-sign-type = Delete sign type { $name }
history-duplicate-named-sign-type = Duplicate sign type { $name }
history-move-named-sign = Move sign { $name }
history-re-enumerate-sign-ids = Re-enumerate sign IDs
history-regenerate-sign-messages = Regenerate sign messages
history-remove-all-automatic-sign-messages = Remove all automatic sign messages
history-remove-all-manual-sign-messages = Remove all manual sign messages
history-remove-all-sign-messages = Remove all sign messages
history-reorder-sign-face-messages = Reorder sign face messages
history-reset-sign-face-message-order = Reset sign face message order
history-reset-sign-message-order = Reset sign message order
history-rotate-named-sign = Rotate sign { $name }
history-set-named-sign-label-position = Set sign { $name } label position
history-set-named-sign-type = Set sign { $name } type
history-set-sign-message-marked = Set sign message marked state
history-set-sign-message-visibility = Set sign message visibility
history-update-manual-sign-message = Update manual sign message
history-update-named-sign-type = Update sign type { $name }
history-create-pathpoint = Create pathpoint { $name }
history-align-selection-horizontally = Align selection horizontally
history-align-selection-vertically = Align selection vertically
history-distribute-selection-horizontally = Distribute selection horizontally
history-distribute-selection-vertically = Distribute selection vertically
history-move-selection = Move selection
history-create-pathsegment = Create path segment { $name }
history-delete-pathpoint = Delete pathpoint { $name }
history-delete-pathsegment = Delete path segment { $name }
history-move-pathpoint = Move pathpoint { $name }
history-set-pathpoint-aggregation-guard = Set pathpoint { $name } aggregation guard
history-set-pathpoint-comment = Set pathpoint { $name } comment
history-set-pathpoint-destination = Set pathpoint { $name } destination
history-set-pathpoint-kind = Set pathpoint { $name } kind
history-set-pathpoint-label-position = Set pathpoint { $name } label position
history-set-pathpoint-level = Set pathpoint { $name } level
history-set-pathpoint-name = Set pathpoint { $name } name
history-set-pathpoint-route-selection = Set pathpoint { $name } route selection
history-set-pathsegment-weight = Set path segment { $name } weight
history-split-pathsegment = Split path segment { $name }
history-apply-signing-distance-defaults = Apply signing-distance defaults
history-composite-command = Composite Command
history-create-path-segments = Create path segments
history-cut-selection = Cut selection
history-paste-selection = Paste selection
boq-column-type = Sign Type
boq-column-description = Description
boq-column-category = Category
boq-column-fixing = Fixing
boq-column-quantity = Quantity
boq-column-specifications = Outline specifications
boq-column-power = Power
boq-column-data = Data
boq-column-dimensions = Dimensions
boq-column-drawing = Drawing reference
category-direction = Direction
category-identification = Identification
category-navigation = Navigation
mounting-wall = Wall
mounting-overhead = Overhead
mounting-floor = Floor
mounting-flag = Flag
mounting-door = Door
mounting-freestanding = Freestanding
mounting-facade = Façade
schedule-column-sign = Sign ID
schedule-column-messages = Messages
schedule-column-side = Side
schedule-column-order = Order
schedule-column-direction = Direction
schedule-column-message = Main message
schedule-column-message-1 = Message 1
schedule-column-message-2 = Message 2
table-export-csv = Export as CSV
table-export-csv-hint = Export to a file using comma-separated format
table-csv-files = Comma-separated value files
table-copy-tsv = Copy as TSV
table-copy-tsv-hint = Copy to clipboard as tab-separated values
table-unavailable = n/a
inspector-add-manual = Add manual message
inspector-regenerate = Regenerate messages
inspector-reset-visibility = Reset message visibility overrides
inspector-reset-order = Reset manual message ordering
inspector-export-csv = Export CSV
inspector-selection-visible = Set selection visible
inspector-selection-hidden = Set selection hidden
inspector-reset-override = Reset visibility override
inspector-edit-manual = Edit manual message
inspector-toggle-visibility = Toggle visibility
inspector-move-up = Move Up
inspector-move-down = Move Down
inspector-manual-title = Manual Message
inspector-face = Face
inspector-destination = Destination
inspector-more-actions = More actions
inspector-face-actions = Face actions
inspector-select-face = Select face
inspector-select-destination = Select destination
inspector-delete = Delete
inspector-save = Save
inspector-column-state = State
inspector-column-message = Message
inspector-hint-face = Sign face
inspector-hint-state = Ordering, visibility and override state
inspector-hint-message = Message text
inspector-hint-distance = Walking distance
inspector-hint-weight = Effective message weight
inspector-distance-unknown = Unknown
inspector-order-disabled = Reordering is disabled; automatic ordering is in use.
inspector-order-missing = Routed-message provenance is missing. Regenerate messages to restore complete identities.
inspector-order-empty-targets = A message has no covered targets. Correct the affected messages or regenerate them.
inspector-order-collision = Message identities collide. Correct the affected messages or regenerate them.
inspector-order-suspended = Saved manual ordering is retained but suspended.
inspector-order-cycle = The previous manual order could not be migrated because its constraints formed a cycle; automatic ordering is in use.
inspector-order-explanation = { $face }: { $explanation }
inspector-order-pending-auto = Reordering is disabled while message ordering waits for regenerated messages after the sign type change. Automatic message updates are enabled; regeneration will resolve this state.
inspector-order-pending-manual = Reordering is disabled while message ordering waits for regenerated messages after the sign type change. Regenerate messages now, or re-enable automatic message updates to resolve this state.
inspector-face-label = Face { $face }
inspector-capacity = { FORMAT_NUMBER($count) } / { FORMAT_NUMBER($max) } messages
inspector-capacity-steps = { FORMAT_NUMBER($count) } / { FORMAT_NUMBER($max) } messages, after { FORMAT_NUMBER($steps) } extension steps
inspector-status-shown = shown
inspector-status-hidden = hidden
inspector-status-auto-hidden = hidden by automatic selection
inspector-toggle-display = Toggle display status
inspector-override-status = Display status overridden
inspector-override-states =
    Display status overridden
    Current state: { $current }
    Automatic state: { $automatic }
inspector-linked-override-status = Display status linked to another override
inspector-linked-override-states =
    Display status linked to another override
    Current state: { $current }
    Automatic state: { $automatic }
    A different message was forced visible and used this row's capacity slot.
inspector-manual-order = Manual order applied for this sign face
inspector-drag-order = Drag to reorder within this sign face
inspector-manual-order-drag =
    Manual order applied for this sign face
    Drag to reorder within this sign face
inspector-manual-message = Manual message
inspector-sort-ascending = ascending
inspector-sort-descending = descending
inspector-sort-project-directions = project direction order
inspector-sort-collation = { $direction } using project locale { $locale }
inspector-sort-hint =
    Automatic sort priority { FORMAT_NUMBER($priority) }: { $order }.
    Manual face ordering, when present, supersedes automatic sorting.
context-level-title = Edit the level
context-level-add-point = Add pathpoint
context-level-drawing = Edit background drawing ...
context-level-import-drawing = Import & calibrate ...
context-level-import-drawing-hint = Import an image or SVG file as the background drawing of this level, then calibrate it.
context-level-recalibrate = Re-calibrate ...
context-level-recalibrate-hint = Calibrate the background drawing of this level again. Available when the level has a calibrated drawing.
context-level-remove-drawing = Remove
context-level-remove-drawing-hint = Remove the background drawing of this level. The path network, signs and messages stay.
context-level-export-plan = Export location plan ...
context-level-export-svg = ..to SVG
context-level-export-svg-hint = Export the location plan of this level as an SVG file.
context-level-export-pdf = ..to PDF
context-level-export-pdf-hint = Export the location plan of this level as a PDF file.
context-point-title = Edit pathpoint
context-point-delete = Delete pathpoint
context-point-new-segment = New path segment from here
context-point-type = Type
context-point-type-hint = The kind of this pathpoint. Changing it away from decision or target point removes the point's signs.
context-point-decision = Decision
context-point-decision-hint = Decision point: signs here direct people towards destinations.
context-point-target = Target
context-point-target-hint = Target point: the place of a destination, identified by its signs.
context-point-supportive = Supportive
context-point-supportive-hint = Supportive point: shapes the path network and carries no signs.
context-point-comment = Comment
context-point-comment-hint = Enter a free-text comment, if any
context-point-coordinates = Coordinates
context-point-sign-type = Sign type
context-point-create-sign = Create new sign
context-point-create = Create
context-point-create-sign-hint = Place a new sign of the chosen type at this pathpoint.
context-point-label-position = Label position
context-point-label-error = Invalid label position
context-sign-title = Sign { $code }
context-sign-regenerate = Re-generate messages
context-sign-delete = Delete sign
context-segment-title = Edit path segment
context-segment-split = Split with new pathpoint
context-segment-delete = Delete path segment
context-selection-title = Selection
context-selection-align-horizontal = Align selected objects to the midpoint between the minimum and maximum x-position.
context-selection-align-vertical = Align selected objects to the midpoint between the minimum and maximum y-position.
context-selection-distribute-horizontal = Evenly distribute selected objects between the minimum and maximum x-position.
context-selection-distribute-vertical = Evenly distribute selected objects between the minimum and maximum y-position.
context-selection-group = Group Destinations
context-selection-group-hint = Creates a new group from destinations bound to selected target points.
context-selection-required = Select at least two target points that are bound to destinations.
context-point-routes = Route candidates
context-point-shortest-route = Keep only shortest route per target
context-point-shortest-route-hint = When several routes from this decision point lead to the same target, keep only the shortest one.
context-point-aggregation = Message aggregation guard
context-point-sync-expansion = Sync shared destination groups expansion across signs
context-point-sync-expansion-hint = Expand or collapse destination groups shared by the signs of this decision point alike.
context-target-binding = Binding mode
context-target-bind = Bind
context-target-new = New destination
context-target-unbound = Unbound
context-target-bind-hint = Bind this target point to an existing destination on its level.
context-target-new-hint = Create a new destination and bind it to this target point.
context-target-unbind-hint = Choosing Unbound removes the binding to the current destination.
context-target-unbound-hint = This target point is not bound to a destination.
context-target-destination = Destination
context-target-select = Select existing destination
context-target-no-destinations = No unbound destinations
context-target-text = Text
context-target-number = Number
context-target-text-hint = Enter message text
context-target-number-hint = Required number value
context-target-invalid-number = Enter a valid number value.
configurator-title = New project configurator
configurator-general = General
configurator-message-display = Message display
configurator-sign-types = Sign types
configurator-levels = Levels
configurator-pending-section = Save or cancel the pending changes in this section
configurator-confirm = Confirm and continue
configurator-pending = Save or cancel changes before continuing.
configurator-discard-title = Discard new project?
configurator-discard-prompt = Your changes to this new project will be lost.
configurator-discard = Discard
configurator-keep-editing = Keep editing
overlay-manual-selected = Manual message selected by the user.
overlay-manual-hidden = Manual message hidden by the user.
overlay-identification = Identification message.
overlay-override-shown = Displayed because of manual override by the user.
overlay-override-hidden = Not selected for display because of manual override by the user.
overlay-override-displaced = Not selected for display because a different message was forced visible by manual override and used this message's capacity slot.
overlay-capacity-hidden = Not selected for display because sign-face capacity was exceeded.
overlay-partial-coverage = Shown at destination level because a higher-level group could not collapse from this face's partial sign-wide subtree.
overlay-first-hop-conflict = Shown at destination level because sibling signs at this decision point use a different first hop for the higher-level group.
overlay-destination = Shown directly as a destination.
overlay-collapsed-override = Shown as a collapsed group because expansion was suppressed by ambiguity override.
overlay-collapsed-distance = Shown as a collapsed group because it is beyond the expansion threshold and there is no first-hop ambiguity.
overlay-expanded-override = Shown at destination level because ambiguity override forced expansion.
overlay-expanded-ambiguity = Shown at destination level because branch ambiguity forced expansion.
overlay-capacity-retained = Retained after capacity packing.
overlay-suppressed-expanded = Shown at destination's level because ambiguity expansion was suppressed by { $source } and the higher-level group stayed expanded.
overlay-source-policy = policy
overlay-source-override = override
overlay-displayed = Displayed
overlay-not-displayed = Not displayed
overlay-aggregation-destination = destination passthrough
overlay-aggregation-distance = collapsed by distance
overlay-aggregation-ambiguity = expanded by ambiguity
overlay-aggregation-capacity = packed for capacity
overlay-before-overflow = Message state before overflow: { $reason }.
overlay-covers = Covers { FORMAT_NUMBER($count) } destinations.
overlay-aggregation = Aggregation: { $reason }
overlay-covered = Covered destinations: { FORMAT_NUMBER($count) }
overlay-route-choice = Route choice
overlay-route-none = No alternative outgoing branches reached this target.
overlay-trace-title = Aggregation trace
overlay-capacity-title = Capacity packaging
overlay-capacity-merged = Merged for capacity: { FORMAT_NUMBER($before) } -> { FORMAT_NUMBER($after) } messages with limit { FORMAT_NUMBER($max) }.
overlay-capacity-candidates =
    { $count ->
        [one] Considered { FORMAT_NUMBER($count) } merge candidate.
       *[other] Considered { FORMAT_NUMBER($count) } merge candidates.
    }
overlay-capacity-selected = Selected merge reduces { FORMAT_NUMBER($count) } messages, depth { FORMAT_NUMBER($depth) }, utility p={ FORMAT_NUMBER($weight) } c={ FORMAT_NUMBER($coverage) } d={ $distance }.
overlay-capacity-sign = Sign-wide capacity limit { FORMAT_NUMBER($max) }. Retained { FORMAT_NUMBER($retained) }, overflowed { FORMAT_NUMBER($overflow) }.
overlay-capacity-face = Face capacity limit { FORMAT_NUMBER($max) }. Retained { FORMAT_NUMBER($retained) }, overflowed { FORMAT_NUMBER($overflow) }.
overlay-capacity-cutoff = Cutoff utility: weight={ FORMAT_NUMBER($weight) } coverage={ FORMAT_NUMBER($coverage) } distance={ $distance }.
overlay-telemetry-title = Plan telemetry
overlay-telemetry-disclosure = Disclosure: { FORMAT_NUMBER($considered) } considered, { FORMAT_NUMBER($collapsed) } collapsed, { FORMAT_NUMBER($expanded) } ambiguity expansions.
overlay-telemetry-capacity = Capacity: { FORMAT_NUMBER($rounds) } rounds, { FORMAT_NUMBER($candidates) } candidates, { FORMAT_NUMBER($merges) } applied merges.
overlay-telemetry-messages = Messages: { FORMAT_NUMBER($selected) } selected, { FORMAT_NUMBER($overflow) } overflow.
overlay-trace-collapsed = Collapsed by distance: { $distance } >= { $threshold }.
overlay-trace-collapsed-unlimited = Collapsed by distance: { $distance } with no expansion threshold.
overlay-trace-branches = Branch count: { FORMAT_NUMBER($count) }.
overlay-trace-partial = Expanded by partial sign coverage: this face resolves { FORMAT_NUMBER($local) } of { FORMAT_NUMBER($required) } destinations in the higher-level group.
overlay-trace-other-faces =
    { $count ->
        [one] { FORMAT_NUMBER($count) } destination is resolved on other sign faces.
       *[other] { FORMAT_NUMBER($count) } destinations are resolved on other sign faces.
    }
overlay-trace-conflict = Expanded by decision-point first-hop conflict: sibling signs use { FORMAT_NUMBER($count) } first hops for this higher-level group.
overlay-trace-ambiguity = Expanded by ambiguity via { $source }: { FORMAT_NUMBER($count) } outgoing branches at { $distance }.
overlay-trace-suppressed = Ambiguity expansion suppressed by { $source }: { FORMAT_NUMBER($count) } outgoing branches at { $distance }.
overlay-trace-higher-ambiguity = A higher-level group stayed expanded because ambiguity expansion was applied by { $source }: { FORMAT_NUMBER($count) } branches at { $distance }.
overlay-trace-higher-suppressed = A higher-level group did not expand on ambiguity because { $source } suppressed it: { FORMAT_NUMBER($count) } branches at { $distance }.
overlay-trace-higher-partial = A higher-level group stayed expanded because this face resolves { FORMAT_NUMBER($local) } of { FORMAT_NUMBER($required) } destinations in that group.
overlay-trace-higher-conflict = A higher-level group stayed expanded because sibling signs at this decision point use { FORMAT_NUMBER($count) } conflicting first hops for that subtree.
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
drawing-image-files = Images
renderer-backend = Backend:
renderer-device-type = Device type:
renderer-name = Name:
renderer-driver = Driver:
renderer-driver-info = Driver information:
renderer-vendor = Vendor:
renderer-device = Device:
renderer-summary = Runs on { $backend }.
control-no-states = No states configured
startup-failure = Unable to start the app.
