begin
  try RaiseException('boom') except WriteLn(ExceptionClassName, ': ', Copy(ExceptionMessage, 1, Pos(#13, ExceptionMessage) - 1)) end;
