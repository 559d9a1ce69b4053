var z, r: Integer;
procedure Guarded;
begin
  try
    WriteLn('body');
    Exit;
  finally
    WriteLn('finally');
  end;
  WriteLn('not reached');
end;
begin
  z := 0;
  try
    r := 10 div z;
    WriteLn('not reached');
  except
    WriteLn('caught');
  end;
  try
    try
      r := 10 div z;
    finally
      WriteLn('inner finally');
    end;
  except
    WriteLn('outer except');
  end;
  Guarded;
  r := 1;
  if (z <> 0) and (10 div z > 1) then r := 2;
  WriteLn('short-circuit ', r);
