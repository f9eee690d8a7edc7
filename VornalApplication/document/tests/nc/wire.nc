# A wire move between two tapered positions.
STOCKCUBE -50 -50 0 50 50 20 ;
WTOOL 0.25 100 ;
WMOVE X -30 Y -30 Z 0 ;
WCUT X 30 U 2 V 0 ;
