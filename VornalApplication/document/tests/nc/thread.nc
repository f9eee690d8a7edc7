# A thread makes no move, but the next move starts where it ended.
TOOL 10 0 30 ;
RAPID X 0 Y 0 Z 10 ;
THREAD Z 0 ;
CUT X 10 ;
