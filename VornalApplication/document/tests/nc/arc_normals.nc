# An arc whose normal was never given, then one whose normal is too short to have a direction:
# both turn about the tool axis (0, 1, 1) as the program wrote it.
TOOL 10 0 30 ;
RAPID X 10 Y 0 Z 5 TX 0 TY 1 TZ 1 ;
ARCCC X -10 Y 0 CX 0 CY 0 CZ 5 ;
ARCCC X 10 Y 0 NZ 0.0000001 ;
