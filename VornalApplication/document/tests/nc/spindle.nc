# The first cut never names a spindle angle, the second turns the tool to 90 degrees.
TOOL 10 0 30 ;
RAPID X 0 Y 0 Z 10 ;
CUT X 10 ;
CUT X 20 A 90 ;
