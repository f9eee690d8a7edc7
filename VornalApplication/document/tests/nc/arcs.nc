# The same half circle clockwise and counter-clockwise, then two arc sweeps.
TOOL 10 0 30 ;
RAPID X 10 Y 0 Z 5 ;
ARCCL X -10 Y 0 CX 0 CY 0 CZ 5 NX 0 NY 0 NZ 1 ;
RAPID X 10 Y 0 ;
ARCCC X -10 Y 0 ;
ARCCUT CX 0 CY 0 CZ 5 SWEEP 90 ;
ARCCUT CW SWEEP 90 ;
