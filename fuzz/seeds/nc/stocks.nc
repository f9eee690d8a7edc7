# stocks
STOCKCUBE 0 -1 -2 1 2 3 ;
STOCKCYLINDER 10 5 1 2 3 0 0.5 1 ARC pc 0 0 ra 1 ;
STOCKPROFILE Y Line pa 1 2 pe 3 4 line ps 5 6 pe 7 8 Arc pm 1 1 radius 2 arc pa 9 9 pe 9 9 ra 3 ;
STOCKFILE 'a b.stl' LINE ps 0 0 pe 1 1 ;
TARGETFILE t.stl 0.1 0.2 1 0 0 1 ;
COMBINEFILE c.stl ; SUBTRACTFILE s.stl ; COLLISIONFILE k.stl ; ENGAGEMENTOUTPUT e.csv ;
ADDITIVEBOX -1 -2 -3 1 2 3 ;
