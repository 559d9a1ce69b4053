var s: set of Byte; i: Integer;
begin
  s := [1, 2] + [2, 3];
  for i := 0 to 5 do if i in s then Write(i, ' ');
  WriteLn;
  s := s - [2];
  for i := 0 to 5 do if i in s then Write(i, ' ');
  WriteLn;
  s := [1, 2, 3] * [2, 3, 4];
  if s = [3, 2] then WriteLn('same');
  if 5 in [1, 3..7] then WriteLn('5 in range');
  if not (2 in [1, 3..7]) then WriteLn('2 not in');
  if s <> [] then WriteLn('not empty');
