# The third move record tilts the tool onto an axis of length 0.
TOOL 10 0 30 ;
RAPID X 0 Y 0 Z 10 ;
CUT X 10 ;
CUT X 20 TX 0 TY 0 TZ 0 ;
