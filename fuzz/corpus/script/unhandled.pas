var z: Integer;
begin try z := 1 div z finally WriteLn(z) end end.
