# Wire-cutting a tapered outline out of a 20 mm plate.
STOCKCUBE -50 -50 0 50 50 20 ;
# A 0.25 mm wire spanning 100 mm; guides 0 and 20 mm above the XY plane.
WTOOL 0.25 100 ;
WIREPLANES 0 0 1 0 20 ;
WMOVE X -30 Y -30 Z 0 U -30 V -30 ;
WCUT X 30 ;
WCUT Y 30 U 28 V 28 ;
WCUT X -30 U -28 ;
WCUT Y -30 U -30 V -30 ;
WMOVE X -45 Y -45 ;
