var s: string; c: Char; i: Integer;
begin
  s := 'Hello';
  c := s[1];
  WriteLn(c, s[5], ' ', Length(s), ' ', Ord(s[2]));
  s[1] := 'J';
  WriteLn(s, ' ', Copy(s, 2, 3), ' ', Pos('ll', s), ' ', Pos('x', s));
  s := '';
  for i := 1 to 3 do s := s + Chr(64 + i);
  WriteLn(s, ' ', UpperCase('abc'), LowerCase('DEF'), ' ', 'it''s');
  if 'abc' < 'abd' then WriteLn('less');
