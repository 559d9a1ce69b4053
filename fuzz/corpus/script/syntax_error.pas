var i: Integer;
begin i := (((1 + ; WriteLn('x) end
